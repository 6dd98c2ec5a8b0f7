#pragma once

#include <QSize>

class QWidget;

namespace tavren {

// A sheet's size and minimum on a screen with `room` for windows.  Both give way to the room, the minimum
// too: at a large scale factor a sheet measured in points can be taller than the whole screen, and its
// buttons must not sit below the screen's edge (the sheet's content scrolls instead).
struct SheetSize {
    QSize size;
    QSize minimum;
};
SheetSize sheetSizeWithin(QSize wanted, QSize minimum, QSize room);

// The same for a sheet, on the screen it will open on (its parent's, else the primary one).
void fitSheetToScreen(QWidget& sheet, QSize wanted, QSize minimum);

} // namespace tavren
