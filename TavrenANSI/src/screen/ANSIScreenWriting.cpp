#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <algorithm>
#include <vector>

namespace tavren {

void ANSIScreen::writeCharacter(char32_t c)
{
    if (wrapPending_) {
        cursorCol_ = 0;
        wrapPending_ = false;
        lineFeed();
    }
    if (!cursorRowInGrid())
        return;
    bool wide = profile_ == TerminalProfile::modern && displayCellWidth(c) == 2;
    // Only a wide character at the last column looks at autowrap; the deferred wrap always happens.
    if (wide && cursorCol_ == width_ - 1 && modes_.autowrap) {
        cursorCol_ = 0;
        wrapPending_ = false;
        lineFeed();
    }
    if (cursorCol_ < width_) {
        if (selection_)
            clearSelectionIfContains(cursorRow_, cursorCol_);
        ScreenRow& row = mutableRow(cursorRow_);
        row.set(cursorCol_, ScreenCell { c, currentAttributes_, 0 });
        lastPrintedChar_ = c;
        ++cursorCol_;
        // The second half of a wide character is a blank; without room it is dropped.
        if (wide && cursorCol_ < width_) {
            row.set(cursorCol_, blankCell());
            ++cursorCol_;
        }
    }
    if (cursorCol_ >= width_) {
        wrapPending_ = true;
        cursorCol_ = width_ - 1;
    }
}

// The selection goes whole when the written cell lies inside it; it is never trimmed.
void ANSIScreen::clearSelectionIfContains(int row, int col)
{
    if (!selection_)
        return;
    CellPosition written {
        static_cast<int>(static_cast<long long>(row) + static_cast<long long>(scrollbackCount())), col
    };
    TextSelection ordered = selection_->normalized();
    if (written < ordered.start || ordered.end < written)
        return;
    setSelection(std::nullopt);
}

void ANSIScreen::repeatLastChar(int count)
{
    if (count <= 0)
        return;
    const char32_t c = lastPrintedChar_;
    long long remaining = count;
    // Ordinary counts are written one by one; only a count far beyond what fits on the screen is worth
    // looking for the repetition in.
    long long worthSkipping = 4LL * width_ * (height_ + 2);
    if (shortcutsEnabled_ && remaining > worthSkipping)
        remaining = writeUntilRepeating(c, remaining);
    for (; remaining > 0; --remaining)
        writeCharacter(c);
}

// Writes `c` until the writes are seen to repeat and returns how many of the `count` writes are still
// needed, leaving out whole periods that could no longer change anything.
//
// Once the cursor is on a row where every line feed scrolls (at or below the region's bottom), it stays
// on that row, and where the next write puts it depends only on its column and the pending wrap.  So
// the writes fall into periods that each end in the same cursor state and scroll at least once.  When
// enough scrolls have happened that the region and the scrollback hold nothing but rows made by these
// writes, and every buffer-row reference (selection, matches, view offset) has run out, one more period
// changes nothing: the skipped periods are exactly those.
long long ANSIScreen::writeUntilRepeating(char32_t c, long long count)
{
    const std::size_t states = 2 * static_cast<std::size_t>(width_);
    std::vector<long long> seenAtWrite(states, -1);
    std::vector<long long> seenAtScroll(states, 0);
    long long written = 0;
    long long remaining = count;
    while (remaining > 0) {
        if (cursorRow_ >= scrollBottom_ && cursorRowInGrid()) {
            std::size_t state = 2 * static_cast<std::size_t>(cursorCol_) + (wrapPending_ ? 1 : 0);
            if (seenAtWrite[state] >= 0) {
                long long period = written - seenAtWrite[state];
                long long scrollsPerPeriod = scrollSteps_ - seenAtScroll[state];
                if (scrollsPerPeriod <= 0)
                    return remaining;
                long long settle = scrollStepsUntilRowsSettle()
                    + std::max<long long>(static_cast<long long>(scrollbackCount()) + height_, scrollOffset_)
                    + 1;
                long long periodsNeeded = settle / scrollsPerPeriod + 1;
                long long periods = remaining / period;
                if (periods > periodsNeeded)
                    remaining -= (periods - periodsNeeded) * period;
                return remaining;
            }
            seenAtWrite[state] = written;
            seenAtScroll[state] = scrollSteps_;
        }
        writeCharacter(c);
        ++written;
        --remaining;
    }
    return 0;
}

} // namespace tavren
