/*
 * Bounds a sheet's wanted and minimum sizes by the screen's available area, width and height
 * separately, then applies both to the widget.
 */
#include "platform/ui/SheetSize.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tavren {

SheetSize sheetSizeWithin(QSize wanted, QSize minimum, QSize room)
{
    // Without a screen the room is QSize(), which is -1 by -1; bounding by it would make both
    // sizes invalid.
    if (room.isEmpty())
        return { wanted, minimum };
    return { wanted.boundedTo(room), minimum.boundedTo(room) };
}

void fitSheetToScreen(QWidget& sheet, QSize wanted, QSize minimum)
{
    const QWidget* parent = sheet.parentWidget();
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const SheetSize fitted
        = sheetSizeWithin(wanted, minimum, screen ? screen->availableGeometry().size() : QSize());
    sheet.setMinimumSize(fitted.minimum);
    sheet.resize(fitted.size);
}

} // namespace tavren
