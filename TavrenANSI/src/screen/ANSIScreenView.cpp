/*
 * Handles what the user sees and selects: scrolling the view, mapping between display and buffer
 * rows, reading and setting the selection, and saving or loading the grid. scrollOffset_ counts
 * rows up from the bottom, so 0 shows the live grid, and reaching 0 by scrolling down clears the
 * mark for new output below. Selections use buffer rows, which run from the oldest scrollback row
 * through the grid, and so don't depend on the scroll position.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/Saturate.h"
#include "TavrenANSI/UTF8.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

namespace tavren {

namespace {

// Blanks for word selection: White_Space (which includes the space) and NUL.
bool isWhiteSpace(char32_t c)
{
    return c == U' ' || u_isUWhiteSpace(static_cast<UChar32>(c));
}
bool isWordCharacter(char32_t c)
{
    return c != U'\0' && !isWhiteSpace(c);
}

} // namespace

void ANSIScreen::userScrollUp(int lines)
{
    // Added in long long so that a huge line count can't overflow; the offset stops at the oldest
    // scrollback row.
    long long offset = std::min<long long>(
        static_cast<long long>(scrollbackCount()), static_cast<long long>(scrollOffset_) + lines);
    setScrollOffset(saturateCast<int>(offset));
}

void ANSIScreen::userScrollDown(int lines)
{
    long long offset = std::max<long long>(0, static_cast<long long>(scrollOffset_) - lines);
    setScrollOffset(saturateCast<int>(offset));
    if (scrollOffset_ == 0)
        setHasNewOutputBelow(false);
}

void ANSIScreen::scrollToBottom()
{
    setScrollOffset(0);
    setHasNewOutputBelow(false);
}

// Scrollback and grid are one ring, so every window of the joined buffer is a view without copies.
ANSIScreen::Rows ANSIScreen::displayRows() const
{
    if (scrollOffset_ <= 0)
        return cells();
    const auto all = static_cast<long long>(rows_.size());
    // With 124 rows in the ring, height 24 and offset 30, the view ends before row 94 and starts
    // at row 70.
    const long long end = all - scrollOffset_;
    const long long start = end - height_;
    if (start < 0)
        return end >= 1 ? rows_.view(0, static_cast<std::size_t>(end)) : cells();
    if (start < end)
        return rows_.view(static_cast<std::size_t>(start), static_cast<std::size_t>(height_));
    return cells();
}

int ANSIScreen::displayRowToBufferRow(int displayRow) const
{
    return saturateCast<int>(static_cast<long long>(scrollbackCount()) - scrollOffset_ + displayRow);
}

std::optional<int> ANSIScreen::bufferRowToDisplayRow(int bufferRow) const
{
    // Inverse of displayRowToBufferRow. With 100 scrollback rows, offset 30 and height 24, buffer
    // row 75 is display row 5, and row 94 is just below the view.
    long long d
        = static_cast<long long>(bufferRow) - (static_cast<long long>(scrollbackCount()) - scrollOffset_);
    if (d < 0 || d >= height_)
        return std::nullopt;
    return static_cast<int>(d);
}

int ANSIScreen::totalBufferRows() const
{
    return saturateCast<int>(static_cast<long long>(rows_.size()));
}

const ScreenRow* ANSIScreen::bufferRow(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= rows_.size())
        return nullptr;
    // Points into the ring, so use it before the rows change.
    return &rows_[static_cast<std::size_t>(index)];
}

std::string ANSIScreen::selectedText() const
{
    if (!selection_)
        return "";
    const TextSelection range = selection_->normalized();
    std::string text;
    std::size_t keptLength = 0; // the text up to its last non-empty line
    bool firstLine = true;
    for (int r = std::max(range.start.row, 0); r <= range.end.row; ++r) {
        const ScreenRow* row = bufferRow(r);
        if (!row)
            break;
        const int first = r == range.start.row ? range.start.col : 0;
        const int last = std::min(r == range.end.row ? range.end.col : width_ - 1, width_ - 1);
        if (!firstLine)
            text += '\n';
        firstLine = false;
        const std::size_t lineStart = text.size();
        for (int col = std::max(first, 0); col <= last && col < row->size(); ++col) {
            utf8::append(text, (*row)[col].character);
            for (char32_t mark : row->marks(col))
                utf8::append(text, mark);
        }
        // Only U+0020 counts as trailing space here.
        std::size_t end = text.find_last_not_of(' ');
        // A blank row must not trim the rows before it. For "ab", a newline and two spaces, the
        // last non-space is the newline at 2, before lineStart 3, so the text is cut back to 3.
        end = end == std::string::npos || end < lineStart ? lineStart : end + 1;
        text.resize(end);
        if (end > lineStart)
            keptLength = end;
    }
    // Drops blank rows at the end but keeps those between: "a", "", "b", "" becomes "a", an empty
    // line and "b".
    text.resize(keptLength);
    return text;
}

void ANSIScreen::selectWord(CellPosition position)
{
    const ScreenRow* row = bufferRow(position.row);
    if (!row)
        return;
    const int lastCol = row->size() - 1;
    // A click to the right of the row's cells counts as one on the last cell; an empty row gives
    // -1 and selects nothing.
    const int c = std::min(position.col, lastCol);
    if (c < 0)
        return;
    const char32_t clicked = (*row)[c].character;
    const bool blank = clicked == U'\0' || isWhiteSpace(clicked);
    auto inRun = [&](int col) {
        char32_t ch = (*row)[col].character;
        return blank ? isWhiteSpace(ch) : isWordCharacter(ch);
    };
    int start = c;
    while (start > 0 && inRun(start - 1))
        --start;
    int end = c;
    if (position.col < lastCol) {
        while (end < lastCol && inRun(end + 1))
            ++end;
    }
    // The end column is inclusive, as selectedText reads it, so a one-character word starts and
    // ends on the same column.
    setSelection(TextSelection { { position.row, start }, { position.row, end } });
}

void ANSIScreen::clearSelection()
{
    setSelection(std::nullopt);
}

CellGrid ANSIScreen::snapshotGrid() const
{
    // Takes the live grid even when the view is scrolled back; the scrollback is not part of it.
    return CellGrid(cells().toVector());
}

// One announcement after the change, so that observers called at once see the loaded grid.
void ANSIScreen::load(const CellGrid& grid)
{
    Batch changing(*this);
    // The screen takes the grid's size before its rows go in, so that width_ and height_ agree
    // with them.
    if (grid.width() != width_ || grid.height() != height_)
        resize(grid.width(), grid.height());
    replaceGridRows(grid.rows());
    cursorRow_ = 0;
    cursorCol_ = 0;
    wrapPending_ = false;
    currentAttributes_ = TextAttributes::defaults();
}

} // namespace tavren
