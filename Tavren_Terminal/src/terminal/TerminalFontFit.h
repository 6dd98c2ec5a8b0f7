#pragma once

#include <QSize>

namespace tavren {

// The font size at which a terminal grid fills a space, for boards that ask for the screen to be fitted
// into the window: measured from the cell of the font at size 10, scaled by the tighter of width and height
// (less 16 points of margin each), a hair smaller so that rounding never overflows, rounded down to a
// quarter point and never below 3 points.
struct TerminalFontFit {
    static constexpr double referenceSize = 10.0;
    static constexpr double margin = 16.0;
    static constexpr double minimumSize = 3.0;
    static constexpr int rows = 24;

    static double fittedSize(
        double cellWidthAt10, double cellHeightAt10, int columns, double width, double height);

    // The smallest size a terminal view may ask for: its whole grid, but never so much that the window around
    // it (`chrome`: toolbar, menu bar, frame) would reach past the screen's `available` area; a larger font
    // then shows fewer cells instead of pushing the window's controls off the screen.  An empty `available`
    // (no screen known) bounds nothing.
    static QSize boundedMinimum(QSize grid, QSize available, QSize chrome);
};

} // namespace tavren
