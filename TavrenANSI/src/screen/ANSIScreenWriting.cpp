#include "TavrenANSI/screen/ANSIScreen.h"

#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <algorithm>
#include <vector>

namespace tavren {
namespace {

// DEC Special Graphics from 0x60 on, as the VT100 draws it: line drawing, a few symbols.
constexpr char32_t decLineDrawing[] = {
    U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0', U'\u00B1', // ` a b c d e f g
    U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA', // h i j k l m n o
    U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C', // p q r s t u v w
    U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7', // x y z { | } ~
};

} // namespace

void ANSIScreen::designateCharset(int slot, std::uint8_t final)
{
    if (slot >= 0 && slot < static_cast<int>(charsets_.size()))
        charsets_[static_cast<std::size_t>(slot)] = final;
}

void ANSIScreen::shiftCharset(bool shiftOut)
{
    shiftedOut_ = shiftOut;
}

char32_t ANSIScreen::translateCharset(char32_t c) const
{
    if (c >= 0x60 && c <= 0x7E && translatesText())
        return decLineDrawing[c - 0x60];
    return c;
}

// A zero-width character belongs to the cluster of the cell just written: the one before the cursor,
// or under it while a wrap is pending, or the first half of a wide character.  Anywhere else (the cursor
// has moved since) it has nothing to join and is dropped.
void ANSIScreen::joinToPreviousCell(char32_t mark)
{
    if (!cursorRowInGrid() || lastCellRow_ != cursorRow_ || lastCellCol_ < 0 || lastCellCol_ >= width_)
        return;
    int cells = displayCellWidth(row(cursorRow_)[lastCellCol_].character);
    int after = std::min(lastCellCol_ + cells, width_);
    int cursor = wrapPending_ ? width_ : cursorCol_;
    if (cursor == after)
        mutableRow(cursorRow_).appendMark(lastCellCol_, mark);
}

void ANSIScreen::writeCharacter(char32_t c)
{
    if (profile_ == TerminalProfile::modern) {
        c = translateCharset(c);
        if (isZeroWidth(c)) {
            joinToPreviousCell(c);
            return;
        }
    }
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
        lastCellRow_ = cursorRow_;
        lastCellCol_ = cursorCol_;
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
