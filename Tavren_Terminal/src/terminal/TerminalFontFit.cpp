/*
 * Works out how large a terminal's font may be for a given space, and how much room its view may
 * insist on.
 */
#include "terminal/TerminalFontFit.h"

#include <algorithm>
#include <cmath>

namespace tavren {

double TerminalFontFit::fittedSize(
    double cellWidthAt10, double cellHeightAt10, int columns, double width, double height)
{
    if (cellWidthAt10 <= 0 || cellHeightAt10 <= 0 || columns <= 0)
        return minimumSize;
    const double scale
        = std::min((width - margin) / (cellWidthAt10 * columns), (height - margin) / (cellHeightAt10 * rows));
    // A 6 by 12 cell and 80 columns in 976 by 592 give scale 2.0, then 79.6 quarter points,
    // floored to 79: size 19.75.
    const double size = std::floor(scale * referenceSize * 0.995 * 4.0) / 4.0;
    return std::max(size, minimumSize);
}

QSize TerminalFontFit::boundedMinimum(QSize grid, QSize available, QSize chrome)
{
    if (available.isEmpty())
        return grid;
    const QSize room = (available - chrome.expandedTo(QSize(0, 0))).expandedTo(QSize(0, 0));
    return grid.boundedTo(room);
}

} // namespace tavren
