/*
 * Computes what a terminal view has to draw, without painting anything itself.
 * TerminalViewFrame::prepare copies the screen's size, selection, visible matches and cursor state
 * into a frame, whose column helpers then turn selection and matches into half-open cell ranges.
 * Free functions give the cursor and scroll indicator geometry, and small helpers supply colours
 * and label texts. RepaintCoalescer gathers damage over several changes until take hands it out as
 * one repaint plan and starts afresh.
 */
#include "TavrenANSI/view/TerminalViewFrame.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>

namespace tavren {

namespace TerminalViewColors {
namespace {
QColor withOpacity(int r, int g, int b, double opacity)
{
    QColor color(r, g, b);
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}
} // namespace

// The system's blue, orange, yellow and gray.
QColor selection()
{
    return withOpacity(0, 122, 255, 0.4);
}
QColor currentMatch()
{
    return withOpacity(255, 149, 0, 0.6);
}
QColor otherMatch()
{
    return withOpacity(255, 204, 0, 0.4);
}
QColor badge()
{
    return withOpacity(0, 122, 255, 0.8);
}
QColor lineLabel()
{
    return withOpacity(142, 142, 147, 0.7);
}
QColor findBar()
{
    return withOpacity(142, 142, 147, 0.85);
}
QColor findField()
{
    return withOpacity(0, 0, 0, 0.5);
}
QColor cursor()
{
    return QColor(255, 255, 255);
}
} // namespace TerminalViewColors

namespace TerminalViewText {
QString newOutputBadge()
{
    return QStringLiteral("New output below \u2193");
}

QString lineLabel(long long scrollOffset)
{
    return QStringLiteral("Line -%1").arg(scrollOffset);
}

std::optional<Counter> findCounter(
    bool queryEmpty, long long matchCount, std::optional<long long> currentIndex)
{
    if (matchCount == 0 && !queryEmpty)
        return Counter { QStringLiteral("No matches"), true };
    // The index is zero-based, so index 2 among 7 matches reads "3 of 7". An empty query without a
    // current index gets no counter at all.
    if (currentIndex)
        return Counter { QStringLiteral("%1 of %2").arg(*currentIndex + 1).arg(matchCount), false };
    return std::nullopt;
}
} // namespace TerminalViewText

TerminalViewFrame TerminalViewFrame::prepare(const ANSIScreen& screen)
{
    TerminalViewFrame frame;
    frame.width = screen.width();
    frame.height = screen.height();
    // Buffer row shown in view row 0. With 100 scrollback rows and an offset of 30 it is 70, so a
    // match in buffer row 75 falls in view row 5.
    frame.top = static_cast<int>(screen.scrollbackCount()) - screen.scrollOffset();
    if (screen.selection())
        frame.selection = screen.selection()->normalized();
    if (screen.isFindBarVisible()) {
        const auto& matches = screen.searchMatches();
        for (std::size_t i = 0; i < matches.size(); ++i) {
            int viewRow = matches[i].row - frame.top;
            if (viewRow < 0 || viewRow >= frame.height)
                continue;
            bool current = screen.currentMatchIndex() && *screen.currentMatchIndex() == static_cast<int>(i);
            frame.matches.push_back({ viewRow, matches[i].startCol, matches[i].length, current });
        }
    }
    // The cursor belongs to the live screen, so it is left out as soon as the view is scrolled
    // back by a row.
    frame.drawsCursor = screen.cursorVisible() && screen.scrollOffset() < 1;
    return frame;
}

// Gives the selected cells as a half-open range, while the stored end column is inclusive. A
// selection from column 5 to 9 of one row yields {5, 10}; if that row holds only 3 cells, the end
// becomes 3 and nothing is returned. Rows between the first and the last are selected from column
// 0 to the row's end or the frame's width, whichever is less.
std::optional<std::pair<int, int>> TerminalViewFrame::selectedColumns(int viewRow, int rowLength) const
{
    if (!selection)
        return std::nullopt;
    const int bufferRow = top + viewRow;
    const CellPosition& first = selection->start;
    const CellPosition& last = selection->end;
    if (bufferRow < first.row || bufferRow > last.row)
        return std::nullopt;
    int from = bufferRow == first.row ? std::max(first.col, 0) : 0;
    int to = std::min(width, rowLength);
    if (bufferRow == last.row)
        to = std::min(to, last.col + 1);
    if (from >= to)
        return std::nullopt;
    return std::pair { from, to };
}

std::optional<std::pair<int, int>> TerminalViewFrame::matchColumns(const VisibleMatch& match) const
{
    if (match.startCol >= width || match.startCol < 0)
        return std::nullopt;
    int end = std::min(width, match.startCol + match.length);
    if (end <= match.startCol)
        return std::nullopt;
    return std::pair { match.startCol, end };
}

std::optional<QRectF> cursorRect(CursorStyle style, bool blinkPhase, double x, double y, double cw, double rh)
{
    if (isBlinking(style) && !blinkPhase)
        return std::nullopt;
    switch (style) {
    case CursorStyle::blinkingBlock:
    case CursorStyle::steadyBlock:
        return QRectF(x, y, cw, rh);
    case CursorStyle::blinkingUnderline:
    case CursorStyle::steadyUnderline:
        return QRectF(x, y + rh - 2, cw, 2);
    case CursorStyle::blinkingBar:
    case CursorStyle::steadyBar:
        return QRectF(x, y, 2, rh);
    }
    return std::nullopt;
}

std::optional<ScrollIndicatorGeometry> scrollIndicator(
    long long scrollback, int height, int scrollOffset, double trackHeight)
{
    if (scrollback < 1)
        return std::nullopt;
    const double s = static_cast<double>(scrollback);
    const double t = (s - scrollOffset) / s;
    // The thumb's share of the track is the visible share of all rows, but it is at least 20 high.
    // With 100 scrollback rows, height 50, offset 25 and a track of 300, the thumb is 100 high and
    // t is 0.75, so it starts at 150; offset 0 puts it at the bottom.
    const double thumbHeight = std::max(height / (s + height) * trackHeight, 20.0);
    ScrollIndicatorGeometry geometry;
    geometry.track = QRectF(0, 0, 6, trackHeight);
    geometry.thumb = QRectF(0, (trackHeight - thumbHeight) * t, 6, thumbHeight);
    geometry.thumbOpacity = scrollOffset < 1 ? 0.2 : 0.5;
    return geometry;
}

namespace {
// Fields whose change shows only in the grid's own rows or in the cursor's row.
constexpr std::uint32_t rowLocalFields = static_cast<std::uint32_t>(ANSIScreen::Field::contents)
    | static_cast<std::uint32_t>(ANSIScreen::Field::pendingHostResponses)
    | static_cast<std::uint32_t>(ANSIScreen::Field::originMode)
    | static_cast<std::uint32_t>(ANSIScreen::Field::cursorVisible)
    | static_cast<std::uint32_t>(ANSIScreen::Field::cursorStyle)
    | static_cast<std::uint32_t>(ANSIScreen::Field::searchQuery);
} // namespace

void RepaintCoalescer::noteChange(
    std::uint32_t fields, const RowDamage& damage, int height, int cursorRow, bool scrolledBack)
{
    if ((fields & ~rowLocalFields) != 0 || damage.isAll() || scrolledBack)
        all_ = true;
    // Single rows no longer matter once everything is due, but the cursor row is still recorded so
    // that the next partial repaint can clear the cursor from it.
    if (all_) {
        lastCursorRow_ = cursorRow;
        return;
    }
    if (static_cast<int>(rows_.size()) != height)
        rows_.assign(static_cast<std::size_t>(std::max(height, 0)), 0);
    auto mark = [&](int row) {
        if (row >= 0 && row < height) {
            rows_[static_cast<std::size_t>(row)] = 1;
            any_ = true;
        }
    };
    if (!damage.isEmpty()) {
        for (int row = 0; row < std::min(height, damage.rowCount()); ++row) {
            if (damage.contains(row))
                mark(row);
        }
    }
    // Both the row the cursor left and the one it is on are marked; otherwise the old cursor would
    // stay painted.
    if (lastCursorRow_)
        mark(*lastCursorRow_);
    mark(cursorRow);
    lastCursorRow_ = cursorRow;
}

RepaintCoalescer::Plan RepaintCoalescer::take()
{
    Plan plan;
    plan.all = all_;
    if (!all_) {
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (rows_[row])
                plan.rows.push_back(static_cast<int>(row));
        }
    }
    all_ = false;
    any_ = false;
    std::fill(rows_.begin(), rows_.end(), std::uint8_t(0));
    return plan;
}

} // namespace tavren
