/*
 * Arithmetic that turns pixels into cells and back, with no state but the wheel's remainder. The
 * key view uses it to size the grid and the window, to find the buffer cell under the mouse, to
 * extend selections and to turn wheel travel into lines. Selections use buffer rows, counted from
 * the oldest scrollback row, so they stay apart from the rows in view.
 */
#include "TavrenANSI/view/TerminalKeyViewLayout.h"

#include "TavrenANSI/UTF8.h"
#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavren {
namespace TerminalKeyViewLayout {

std::optional<GridSize> gridSize(QSizeF size, double cw, double ch, TerminalProfile profile)
{
    // Written as negated tests so that NaN is refused as well as zero and negative values.
    if (!(size.width() > 0) || !(size.height() > 0) || !(cw > 0) || !(ch > 0))
        return std::nullopt;
    int columns = static_cast<int>(std::trunc((size.width() - 2 * inset) / cw));
    int rows = static_cast<int>(std::trunc((size.height() - 2 * inset) / ch));
    // With 8 by 16 cells, a usable 645 by 330 gives 80 by 20, which the classic profile lifts to
    // 80 by 24.
    const GridSize floor = profile == TerminalProfile::bbsClassic ? GridSize { 80, 24 } : GridSize { 1, 1 };
    return GridSize { std::max(columns, floor.columns), std::max(rows, floor.rows) };
}

QSizeF minimumContentSize(double cw, double ch)
{
    return QSizeF(80 * cw + 2 * inset, 24 * ch + 2 * inset);
}

bool needsInitialGrow(QSizeF content, double cw, double ch)
{
    const QSizeF minimum = minimumContentSize(cw, ch);
    // Two pixels of slack keep rounding from causing a resize.
    return content.width() < minimum.width() - 2 || content.height() < minimum.height() - 2;
}

QSizeF fontChangeDelta(QSizeF oldCell, QSizeF newCell, int columns, int rows)
{
    // Counted for at least 80 by 24: a cell one pixel wider adds 80 pixels even at 40 columns.
    return QSizeF((newCell.width() - oldCell.width()) * std::max(columns, 80),
        (newCell.height() - oldCell.height()) * std::max(rows, 24));
}

std::string visibleText(const ANSIScreen& screen)
{
    const ANSIScreen::Rows rows = screen.scrollOffset() >= 1 ? screen.displayRows() : screen.cells();
    const std::size_t count
        = std::min<std::size_t>(rows.size(), static_cast<std::size_t>(std::max(screen.height(), 0)));
    std::vector<std::string> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ScreenRow& row = rows[i];
        int end = std::min(row.size(), screen.width());
        while (end > 0 && row[end - 1].character == U' ')
            --end;
        std::string line;
        for (int c = 0; c < end; ++c)
            utf8::append(line, row[c].character);
        lines.push_back(std::move(line));
    }
    // Blank rows at the end go; those between text stay as empty lines.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.push_back('\n');
        text += lines[i];
    }
    return text;
}

CellPosition bufferCell(QPointF point, double cw, double ch, const ANSIScreen& screen)
{
    const int col = std::max(0, static_cast<int>(std::trunc((point.x() - inset) / cw)));
    const int viewRow = std::max(0, static_cast<int>(std::trunc((point.y() - inset) / ch)));
    // With 100 scrollback rows and an offset of 10, view row 3 is buffer row 93. Points outside
    // the grid are held to its nearest edge cell.
    const int top = static_cast<int>(screen.scrollbackCount()) - screen.scrollOffset();
    return CellPosition { top + std::min(screen.height() - 1, viewRow), std::min(screen.width() - 1, col) };
}

TextSelection extendWordSelection(const TextSelection& initial, const TextSelection& word)
{
    const TextSelection a = initial.normalized();
    const TextSelection b = word.normalized();
    // The first word stays selected whichever way the drag goes: columns 10 to 14 joined with 2 to
    // 4 give 2 to 14.
    return TextSelection { std::min(a.start, b.start), std::max(a.end, b.end) };
}

TextSelection extendLineSelection(const TextSelection& initial, int row, int width)
{
    const TextSelection a = initial.normalized();
    return TextSelection { std::min(CellPosition { row, 0 }, a.start),
        std::max(CellPosition { row, width - 1 }, a.end) };
}

int localWheelLines(double delta)
{
    // Any movement is at least one line: 1 gives 1, 10 gives 3, and -7 gives -2.
    if (delta > 0)
        return std::max(1, static_cast<int>(std::trunc(delta / 3)));
    if (delta < 0)
        return -std::max(1, static_cast<int>(std::trunc(-delta / 3)));
    return 0;
}

FindAction findAction(int tag)
{
    if (tag == 2)
        return FindAction::next;
    if (tag == 3)
        return FindAction::previous;
    return FindAction::toggleBar;
}

} // namespace TerminalKeyViewLayout

int WheelAccumulator::add(double lines)
{
    // Two events of 0.6 give 0, then 1, with 0.2 kept for the next.
    pending_ += lines;
    const int whole = static_cast<int>(std::trunc(pending_));
    pending_ -= whole;
    return whole;
}

} // namespace tavren
