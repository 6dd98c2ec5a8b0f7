#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>

namespace tavren {

// Inserting and deleting never move the cursor and never touch the scrollback.  Line edits move whole
// rows inside the region; the rows pushed out are reused as the new blank ones.

void ANSIScreen::insertChars(int count)
{
    if (count <= 0 || !cursorRowInGrid())
        return;
    int k = std::min(count, width_ - cursorCol_);
    mutableRow(cursorRow_).insertCells(cursorCol_, k, blankCell());
}

void ANSIScreen::deleteChars(int count)
{
    if (count <= 0 || !cursorRowInGrid())
        return;
    int k = std::min(count, width_ - cursorCol_);
    mutableRow(cursorRow_).deleteCells(cursorCol_, k, blankCell());
}

void ANSIScreen::insertLines(int count)
{
    if (count <= 0 || cursorRow_ < scrollTop_ || cursorRow_ > scrollBottom_)
        return;
    int k = std::min(count, scrollBottom_ - cursorRow_ + 1);
    rotateScreenRows(cursorRow_, scrollBottom_, k, true);
    blankRows(cursorRow_, cursorRow_ + k - 1);
    markDamaged(cursorRow_, scrollBottom_);
}

void ANSIScreen::deleteLines(int count)
{
    if (count <= 0 || cursorRow_ < scrollTop_ || cursorRow_ > scrollBottom_)
        return;
    int k = std::min(count, scrollBottom_ - cursorRow_ + 1);
    rotateScreenRows(cursorRow_, scrollBottom_, k, false);
    blankRows(scrollBottom_ - k + 1, scrollBottom_);
    markDamaged(cursorRow_, scrollBottom_);
}

} // namespace tavren
