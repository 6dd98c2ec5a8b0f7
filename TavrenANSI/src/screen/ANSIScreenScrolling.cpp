#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>

namespace tavren {

void ANSIScreen::rotateScreenRows(int firstRow, int lastRow, int count, bool down)
{
    std::size_t first = ringIndex(firstRow);
    std::size_t last = ringIndex(lastRow) + 1;
    if (down)
        rows_.rotateRight(first, last, static_cast<std::size_t>(count));
    else
        rows_.rotateLeft(first, last, static_cast<std::size_t>(count));
}

ScreenRow ANSIScreen::takeBlankRow(ScreenRow recycled)
{
    recycled.assignBlank(width_, blankCell());
    return recycled;
}

void ANSIScreen::scrollUp()
{
    scrollRegionUpOnce();
}

void ANSIScreen::scrollRegionUpOnce()
{
    ++scrollSteps_;
    lastCellRow_ = -1; // the cell written last has moved: a zero-width character after this joins nothing
    const int top = scrollTop_;
    const int bottom = scrollBottom_;
    // Only a scroll of the whole primary screen keeps the selection: there a row keeps its buffer index.
    bool keepsSelection = top == 0 && bottom >= height_ - 1 && !modes_.usingAlternateScreen;
    if (selection_ && !keepsSelection)
        setSelection(std::nullopt);
    if (modes_.usingAlternateScreen) {
        // Rows scrolled off the alternate screen go nowhere; the leaving row is the new blank one.
        rotateScreenRows(top, bottom, 1, false);
        blankRow(bottom);
    } else {
        scrollPrimaryRegionUp(top, bottom);
    }
    markDamaged(top, bottom);
}

// The row at the region's top goes to the scrollback whatever the region is.
void ANSIScreen::scrollPrimaryRegionUp(int top, int bottom)
{
    const std::size_t oldCount = scrollbackCount();
    if (!scrollbackMayHoldImages_ && rows_[oldCount + static_cast<std::size_t>(top)].hasImages())
        scrollbackMayHoldImages_ = true;
    resizePushedRows_ = 0;
    // Moving the leaving row in front of the grid's top rows makes it the newest scrollback row; for the
    // whole screen it is already there and nothing moves.
    rows_.rotateRight(oldCount, oldCount + static_cast<std::size_t>(top) + 1, 1);
    // One row in, at most one out: the oldest row, whose cells become the new blank row.
    const bool overCap = static_cast<long long>(oldCount) + 1 > maxScrollback_;
    ScreenRow recycled;
    if (overCap) {
        recycled = rows_.popFront();
        // The oldest rows are cold by the time they are reused as blank ones; fetching the next ones
        // while this line is written keeps a full scrollback as cheap per line as an empty one.
        if (rows_.size() > static_cast<std::size_t>(height_) + 1) {
            rows_[1].prefetchStorage();
            rows_[0].prefetchCells();
        }
    }
    // A row that stays in the scrollback is only read from now on: a short line keeps only the cells
    // written, and the leaving row's storage can take them.  Without a scrollback the new row is the
    // leaving one, and stays whole.
    if (scrollbackRowsCut_ && maxScrollback_ > 0)
        rows_[oldCount - (overCap ? 1 : 0)].keepWrittenCells(recycled);
    rows_.pushBack(takeBlankRow(std::move(recycled)));
    const std::size_t grid = scrollbackCount();
    rows_.rotateRight(grid + static_cast<std::size_t>(bottom), grid + static_cast<std::size_t>(height_), 1);
    if (overCap)
        followDroppedScrollbackRows(1);
    // The view is not moved: counted from the bottom, a scrolled-back view shows newer rows as they come.
    if (scrollOffset_ > 0)
        setHasNewOutputBelow(true);
}

// Buffer-row references follow the rows when `count` of the oldest leave the scrollback.
void ANSIScreen::followDroppedScrollbackRows(long long count)
{
    if (scrollOffset_ > 0)
        setScrollOffset(static_cast<int>(std::max<long long>(0, scrollOffset_ - count)));
    if (selection_) {
        long long startRow = selection_->start.row - count;
        long long endRow = selection_->end.row - count;
        if (startRow < 0 || endRow < 0)
            setSelection(std::nullopt);
        else
            setSelection(TextSelection { { static_cast<int>(startRow), selection_->start.col },
                { static_cast<int>(endRow), selection_->end.col } });
    }
    if (!searchMatches_.empty())
        shiftSearchMatches(count);
}

// Matches whose row left the buffer are dropped.  The current index keeps naming the same match; when
// that match itself is gone it names the first one left.
void ANSIScreen::shiftSearchMatches(long long count)
{
    std::size_t kept = 0;
    std::size_t droppedBeforeCurrent = 0;
    bool currentDropped = false;
    for (std::size_t i = 0; i < searchMatches_.size(); ++i) {
        long long row = searchMatches_[i].row - count;
        if (row < 0) {
            if (currentMatchIndex_ && i < static_cast<std::size_t>(*currentMatchIndex_))
                ++droppedBeforeCurrent;
            if (currentMatchIndex_ && i == static_cast<std::size_t>(*currentMatchIndex_))
                currentDropped = true;
            continue;
        }
        searchMatches_[kept] = searchMatches_[i];
        searchMatches_[kept].row = static_cast<int>(row);
        ++kept;
    }
    searchMatches_.resize(kept);
    publish(Field::searchMatches);
    if (!currentMatchIndex_)
        return;
    if (kept == 0)
        currentMatchIndex_.reset();
    else if (currentDropped)
        currentMatchIndex_ = 0;
    else
        *currentMatchIndex_ -= static_cast<int>(droppedBeforeCurrent);
    publish(Field::currentMatchIndex);
}

// After this many single steps the region holds only blank rows and so does the scrollback, which is
// then at its cap: a further step pushes a blank row and drops a blank row, and moves nothing but the
// buffer-row references.
long long ANSIScreen::scrollStepsUntilRowsSettle() const
{
    long long region = scrollBottom_ - scrollTop_ + 1;
    if (modes_.usingAlternateScreen)
        return region;
    return region + std::max<long long>(static_cast<long long>(scrollbackCount()), maxScrollback_);
}

void ANSIScreen::scrollUp(int count)
{
    if (count <= 0)
        return;
    long long steps = count;
    long long settled = 0;
    if (shortcutsEnabled_ && steps > scrollStepsUntilRowsSettle()) {
        settled = steps - scrollStepsUntilRowsSettle();
        steps -= settled;
    }
    for (long long i = 0; i < steps; ++i)
        scrollRegionUpOnce();
    if (settled > 0 && !modes_.usingAlternateScreen) {
        scrollSteps_ += settled;
        followDroppedScrollbackRows(settled);
    }
}

void ANSIScreen::scrollDown()
{
    lastCellRow_ = -1;
    rotateScreenRows(scrollTop_, scrollBottom_, 1, true);
    blankRow(scrollTop_);
    markDamaged(scrollTop_, scrollBottom_);
}

// After as many steps as the region has rows, it is blank and further steps change nothing.
void ANSIScreen::scrollDown(int count)
{
    if (count <= 0)
        return;
    int steps = shortcutsEnabled_ ? std::min(count, scrollBottom_ - scrollTop_ + 1) : count;
    for (int i = 0; i < steps; ++i)
        scrollDown();
}

void ANSIScreen::setScrollRegion(int top, int bottom)
{
    long long t = std::max<long long>(static_cast<long long>(top) - 1, 0);
    long long b = std::min<long long>(static_cast<long long>(bottom) - 1, height_ - 1);
    if (t >= b)
        return;
    scrollTop_ = static_cast<int>(t);
    scrollBottom_ = static_cast<int>(b);
}

void ANSIScreen::resetScrollRegion()
{
    scrollTop_ = 0;
    scrollBottom_ = height_ - 1;
}

} // namespace tavren
