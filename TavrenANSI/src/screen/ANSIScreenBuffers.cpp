#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/sixel/SixelDecoder.h"
#include "screen/ANSIScreenNotifier.h"

#include <algorithm>

namespace tavren {

namespace {

int clampToSize(int value, int size)
{
    return std::min(std::max(size - 1, 0), std::max(value, 0));
}

} // namespace

ScreenBuffer ANSIScreen::saveBuffer() const
{
    ScreenBuffer buffer;
    buffer.cells = cells().toVector();
    buffer.cursorRow = cursorRow_;
    buffer.cursorCol = cursorCol_;
    buffer.savedCursorRow = savedCursorRow_;
    buffer.savedCursorCol = savedCursorCol_;
    buffer.savedAttributes = savedAttributes_;
    buffer.savedCharsets = savedCharsets_;
    buffer.savedShiftedOut = savedShiftedOut_;
    buffer.currentAttributes = currentAttributes_;
    buffer.scrollTop = scrollTop_;
    buffer.scrollBottom = scrollBottom_;
    buffer.wrapPending = wrapPending_;
    return buffer;
}

std::vector<ScreenRow> ANSIScreen::fittedRows(std::vector<ScreenRow> rows, int width, int height)
{
    const auto rowCount = static_cast<std::size_t>(std::max(height, 0));
    if (rows.size() > rowCount)
        rows.resize(rowCount);
    for (ScreenRow& row : rows)
        row.fitToWidth(width, ScreenCell::blank());
    // Added rows share one blank row until each is first written.
    if (rows.size() < rowCount)
        rows.resize(rowCount, ScreenRow(width, ScreenCell::blank()));
    return rows;
}

// The grid is the last `height_` rows of the ring.
void ANSIScreen::replaceGridRows(std::vector<ScreenRow> rows)
{
    for (int r = 0; r < height_; ++r) {
        ScreenRow& row = rows_[ringIndex(r)];
        row = std::move(rows[static_cast<std::size_t>(r)]);
        // The grid is written in place, past what a row from the scrollback stores.
        row.storeWhole();
    }
    notifier_->damage.markAll();
}

void ANSIScreen::restoreBuffer(const ScreenBuffer& buffer)
{
    replaceGridRows(fittedRows(buffer.cells, width_, height_));
    cursorRow_ = clampToSize(buffer.cursorRow, height_);
    cursorCol_ = clampToSize(buffer.cursorCol, width_);
    savedCursorRow_ = buffer.savedCursorRow;
    savedCursorCol_ = buffer.savedCursorCol;
    savedAttributes_ = buffer.savedAttributes;
    savedCharsets_ = buffer.savedCharsets;
    savedShiftedOut_ = buffer.savedShiftedOut;
    currentAttributes_ = buffer.currentAttributes;
    scrollTop_ = clampToSize(buffer.scrollTop, height_);
    scrollBottom_ = clampToSize(buffer.scrollBottom, height_);
    wrapPending_ = buffer.wrapPending;
}

void ANSIScreen::enterAlternateScreen()
{
    if (modes_.usingAlternateScreen)
        return;
    inactiveBuffer_ = saveBuffer();
    restoreBuffer(ScreenBuffer(width_, height_));
    TerminalModes modes = modes_;
    modes.usingAlternateScreen = true;
    setModes(modes);
}

void ANSIScreen::exitAlternateScreen()
{
    if (!modes_.usingAlternateScreen || !inactiveBuffer_)
        return;
    // Taken out first: restoring shares its rows, and the saved copy must not keep them alive.
    ScreenBuffer primary = std::move(*inactiveBuffer_);
    inactiveBuffer_.reset();
    restoreBuffer(primary);
    TerminalModes modes = modes_;
    modes.usingAlternateScreen = false;
    setModes(modes);
}

void ANSIScreen::fitGridRows(int newWidth)
{
    for (int r = 0; r < height_; ++r)
        rows_[ringIndex(r)].fitToWidth(newWidth, ScreenCell::blank());
}

// The top rows that must leave for the cursor to stay on the screen go to the scrollback, where they
// already stand in the ring: moving the boundary is enough.  Rows below the new grid are dropped.
void ANSIScreen::shrinkHeight(int newWidth, int newHeight)
{
    const int pushed = std::min(cursorRow_, height_ - newHeight);
    for (int r = 0; r < pushed; ++r) {
        ScreenRow& row = rows_[ringIndex(r)];
        if (row.hasImages())
            scrollbackMayHoldImages_ = true;
        row.fitToWidth(newWidth, ScreenCell::blank());
        if (scrollbackRowsCut_)
            row.keepWrittenCells();
    }
    for (int r = pushed + newHeight; r < height_; ++r)
        rows_.popBack();
    height_ = newHeight;
    fitGridRows(newWidth);
    cursorRow_ -= pushed;
    resizePushedRows_ += pushed;
}

// Rows an earlier shrink pushed come back from the end of the scrollback, again by moving the boundary;
// blank rows fill the rest at the bottom.  Fitting the grid's rows stores the returned ones whole.
void ANSIScreen::growHeight(int newWidth, int newHeight)
{
    const int pulled = static_cast<int>(std::min<long long>({ static_cast<long long>(newHeight - height_),
        resizePushedRows_, static_cast<long long>(scrollbackCount()) }));
    const int added = newHeight - height_ - pulled;
    for (int i = 0; i < added; ++i)
        rows_.pushBack(ScreenRow(newWidth, ScreenCell::blank()));
    height_ = newHeight;
    fitGridRows(newWidth);
    if (pulled > 0) {
        resizePushedRows_ -= pulled;
        cursorRow_ += pulled;
    }
}

// The cap may have been lowered, or a shrink may have pushed rows past it.  Buffer-row references
// follow the dropped rows as they do when scrolling drops them.
void ANSIScreen::trimScrollbackToCap()
{
    const auto cap = static_cast<std::size_t>(std::max(maxScrollback_, 0));
    long long dropped = 0;
    while (scrollbackCount() > cap) {
        rows_.popFront();
        ++dropped;
    }
    if (dropped > 0 && !searchMatches_.empty())
        shiftSearchMatches(dropped);
}

void ANSIScreen::resize(int newWidth, int newHeight)
{
    newWidth = std::max(newWidth, 1);
    newHeight = std::max(newHeight, 1);
    if (newWidth == width_ && newHeight == height_)
        return;
    if (newHeight < height_)
        shrinkHeight(newWidth, newHeight);
    else if (newHeight > height_)
        growHeight(newWidth, newHeight);
    else
        fitGridRows(newWidth);
    cursorCol_ = std::min(cursorCol_, newWidth - 1);
    trimScrollbackToCap();
    width_ = newWidth;
    scrollTop_ = 0;
    scrollBottom_ = newHeight - 1;
    scrollOffset_ = 0;
    selection_.reset();
    notifier_->damage.resize(newHeight);
    // Announced only once every field holds its new value, so that no observer sees a grid of one size
    // with a height of another.
    publish(Field::width);
    publish(Field::height);
    publish(Field::scrollOffset);
    publish(Field::selection);
}

void ANSIScreen::softReset()
{
    currentAttributes_ = TextAttributes::defaults();
    savedCursorRow_ = 0;
    savedCursorCol_ = 0;
    savedAttributes_ = TextAttributes::defaults();
    savedCharsets_ = { 'B', 'B', 'B', 'B' };
    savedShiftedOut_ = false;
    scrollTop_ = 0;
    scrollBottom_ = height_ - 1;
    wrapPending_ = false;
    charsets_ = { 'B', 'B', 'B', 'B' };
    shiftedOut_ = false;
    setOriginMode(false);
}

void ANSIScreen::reset()
{
    for (int r = 0; r < height_; ++r)
        rows_[ringIndex(r)].assignBlank(width_, ScreenCell::blank());
    notifier_->damage.markAll();
    cursorRow_ = 0;
    cursorCol_ = 0;
    setCursorVisible(true);
    currentAttributes_ = TextAttributes::defaults();
    scrollTop_ = 0;
    scrollBottom_ = height_ - 1;
    wrapPending_ = false;
    savedCursorRow_ = 0;
    savedCursorCol_ = 0;
    savedAttributes_ = TextAttributes::defaults();
    savedCharsets_ = { 'B', 'B', 'B', 'B' };
    savedShiftedOut_ = false;
    setSelection(std::nullopt);
    setScrollOffset(0);
    setHasNewOutputBelow(false);
    setFindBarVisible(false);
    setSearchQuery("");
    searchMatches_.clear();
    publish(Field::searchMatches);
    currentMatchIndex_.reset();
    publish(Field::currentMatchIndex);
    sixelRegisters_ = SixelDecoder::defaultRegisters();
    pruneSixelImages();
}

void ANSIScreen::fullReset()
{
    reset();
    TerminalModes modes = modes_;
    modes.physicalKeyReports = false;
    modes.suppressTranslatedKeys = false;
    setModes(modes);
    setCursorStyle(CursorStyle::blinkingBlock);
    charsets_ = { 'B', 'B', 'B', 'B' };
    shiftedOut_ = false;
    setOriginMode(false);
}

ANSIScreen::Snapshot ANSIScreen::snapshot() const
{
    return Snapshot { cells().toVector(), cursorRow_, cursorCol_, cursorVisible_, width_, height_ };
}

} // namespace tavren
