#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>

namespace tavren {
namespace {

// Positions and counts come from the host unbounded; do the arithmetic wide, then clamp.
int clampTo(long long value, int low, int high)
{
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

} // namespace

void ANSIScreen::clampCursor()
{
    cursorRow_ = clampTo(cursorRow_, 0, height_ - 1);
    cursorCol_ = clampTo(cursorCol_, 0, width_ - 1);
}

void ANSIScreen::backspace()
{
    wrapPending_ = false;
    if (cursorCol_ > 0)
        --cursorCol_;
}

// Tab stops are fixed at every eighth column; there is no tab-stop table.
void ANSIScreen::tab()
{
    wrapPending_ = false;
    cursorCol_ = std::min(width_ - 1, cursorCol_ / 8 * 8 + 8);
}

void ANSIScreen::carriageReturn()
{
    wrapPending_ = false;
    cursorCol_ = 0;
}

// At or below the region's bottom the region scrolls and the cursor stays where it is.
void ANSIScreen::lineFeed()
{
    wrapPending_ = false;
    if (cursorRow_ >= scrollBottom_)
        scrollUp();
    else if (cursorRow_ < height_ - 1)
        ++cursorRow_;
}

void ANSIScreen::setCursorPosition(int row, int col)
{
    wrapPending_ = false;
    if (originMode_)
        cursorRow_ = clampTo(static_cast<long long>(row) + scrollTop_, scrollTop_, scrollBottom_);
    else
        cursorRow_ = clampTo(row, 0, height_ - 1);
    cursorCol_ = clampTo(col, 0, width_ - 1);
}

// A cursor outside the region lands on the margin it moves towards.
void ANSIScreen::moveCursorUp(int count)
{
    if (count <= 0)
        return;
    wrapPending_ = false;
    cursorRow_ = std::max(scrollTop_, clampTo(static_cast<long long>(cursorRow_) - count, -1, height_));
}

void ANSIScreen::moveCursorDown(int count)
{
    if (count <= 0)
        return;
    wrapPending_ = false;
    cursorRow_ = std::min(scrollBottom_, clampTo(static_cast<long long>(cursorRow_) + count, -1, height_));
}

void ANSIScreen::moveCursorForward(int count)
{
    if (count <= 0)
        return;
    wrapPending_ = false;
    cursorCol_ = clampTo(static_cast<long long>(cursorCol_) + count, 0, width_ - 1);
}

void ANSIScreen::moveCursorBack(int count)
{
    if (count <= 0)
        return;
    wrapPending_ = false;
    cursorCol_ = clampTo(static_cast<long long>(cursorCol_) - count, 0, width_ - 1);
}

void ANSIScreen::setCursorColumn(int column)
{
    wrapPending_ = false;
    cursorCol_ = clampTo(static_cast<long long>(column) - 1, 0, width_ - 1);
}

void ANSIScreen::setCursorRow(int row)
{
    wrapPending_ = false;
    cursorRow_ = clampTo(static_cast<long long>(row) - 1, 0, height_ - 1);
}

void ANSIScreen::cursorNextLine(int count)
{
    if (count <= 0)
        return;
    moveCursorDown(count);
    cursorCol_ = 0;
}

void ANSIScreen::cursorPrevLine(int count)
{
    if (count <= 0)
        return;
    moveCursorUp(count);
    cursorCol_ = 0;
}

// Only the position and the attributes are saved: not origin mode, not the pending wrap.
void ANSIScreen::saveCursor()
{
    savedCursorRow_ = cursorRow_;
    savedCursorCol_ = cursorCol_;
    savedAttributes_ = currentAttributes_;
    savedCharsets_ = charsets_;
    savedShiftedOut_ = shiftedOut_;
}

void ANSIScreen::restoreCursor()
{
    wrapPending_ = false;
    cursorRow_ = clampTo(savedCursorRow_, 0, height_ - 1);
    cursorCol_ = clampTo(savedCursorCol_, 0, width_ - 1);
    currentAttributes_ = savedAttributes_;
    charsets_ = savedCharsets_;
    shiftedOut_ = savedShiftedOut_;
}

} // namespace tavren
