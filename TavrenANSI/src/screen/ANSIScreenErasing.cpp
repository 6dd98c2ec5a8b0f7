#include "TavrenANSI/screen/ANSIScreen.h"

#include <algorithm>

namespace tavren {

// Erasing fills with blanks in the current attributes and never moves the cursor, cancels a pending
// wrap, or touches the scroll region or the scrollback.

void ANSIScreen::eraseToEndOfLine()
{
    if (!cursorRowInGrid())
        return;
    mutableRow(cursorRow_).fill(cursorCol_, width_, blankCell());
}

void ANSIScreen::eraseToStartOfLine()
{
    if (!cursorRowInGrid())
        return;
    mutableRow(cursorRow_).fill(0, std::min(cursorCol_, width_ - 1) + 1, blankCell());
}

// ED: 0 from the cursor to the end, 1 from the start to the cursor, 2 everything (the old contents do
// not go to the scrollback).  Every form, also an unknown one, removes the selection.
void ANSIScreen::eraseDisplay(int mode)
{
    setSelection(std::nullopt);
    switch (mode) {
    case 0:
        eraseToEndOfLine();
        blankRows(cursorRow_ + 1, height_ - 1);
        break;
    case 1:
        blankRows(0, cursorRow_ - 1);
        eraseToStartOfLine();
        break;
    case 2:
        blankRows(0, height_ - 1);
        break;
    default:
        break;
    }
}

void ANSIScreen::eraseLine(int mode)
{
    if (!cursorRowInGrid())
        return;
    switch (mode) {
    case 0:
        eraseToEndOfLine();
        break;
    case 1:
        eraseToStartOfLine();
        break;
    case 2:
        blankRow(cursorRow_);
        break;
    default:
        break;
    }
}

void ANSIScreen::eraseChars(int count)
{
    if (count <= 0 || !cursorRowInGrid())
        return;
    long long end = std::min<long long>(width_, static_cast<long long>(cursorCol_) + count);
    mutableRow(cursorRow_).fill(cursorCol_, static_cast<int>(end), blankCell());
}

} // namespace tavren
