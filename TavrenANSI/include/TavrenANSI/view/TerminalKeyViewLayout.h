#pragma once

#include "TavrenANSI/screen/ScreenSelection.h"
#include "TavrenANSI/screen/TerminalProfile.h"

#include <QPointF>
#include <QSizeF>

#include <optional>
#include <string>

namespace tavren {

class ANSIScreen;

// What the key view decides about sizes, text and gestures, as plain functions over plain values.
namespace TerminalKeyViewLayout {

// The space the view leaves around its cells on each side.
inline constexpr double inset = 8;

struct GridSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const GridSize&) const = default;
};

// The grid a view of `size` holds with cells of cw by ch, raised to 80 by 24 under bbsClassic and to
// 1 by 1 under modern; none for a size without area.
std::optional<GridSize> gridSize(QSizeF size, double cw, double ch, TerminalProfile profile);
// The content size of an 80 by 24 grid with its inset.
QSizeF minimumContentSize(double cw, double ch);
// Whether a view first shown at `content` is to grow to the minimum (two pixels of slack).
bool needsInitialGrow(QSizeF content, double cw, double ch);
// How much the window grows when the cells change from old to new size for a grid of columns by rows.
QSizeF fontChangeDelta(QSizeF oldCell, QSizeF newCell, int columns, int rows);

// The rows in view as text: trailing blanks cut, trailing empty lines dropped, lines joined with LF.
std::string visibleText(const ANSIScreen& screen);

// The buffer cell under a point of the view (y downward); points beyond the grid give the nearest cell.
CellPosition bufferCell(QPointF point, double cw, double ch, const ANSIScreen& screen);

// A word gesture grows by whole words and never below the first one.
TextSelection extendWordSelection(const TextSelection& initial, const TextSelection& word);
// A line gesture grows by whole rows.
TextSelection extendLineSelection(const TextSelection& initial, int row, int width);

// Lines scrolled locally by a wheel delta in lines: positive toward older lines, 0 for no movement.
int localWheelLines(double delta);

// The Find submenu's tags: 2 finds the next match, 3 the previous, any other opens or closes the bar.
enum class FindAction { toggleBar, next, previous };
FindAction findAction(int tag);

} // namespace TerminalKeyViewLayout

// The part of wheel movement, in lines, that has not yet made a report.
class WheelAccumulator {
public:
    // Adds a movement and returns the whole lines to report: positive up, negative down.
    int add(double lines);
    double pending() const { return pending_; }

private:
    double pending_ = 0;
};

} // namespace tavren
