/*
 * Asks the application's style for a mode's version of a pixmap, and centres a pixmap by its
 * logical size.
 */
#include "platform/ui/IconPainting.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace tavren {

QPixmap styledIconPixmap(QIcon::Mode mode, const QPixmap& picture)
{
    QStyle* style = QApplication::style();
    if (!style)
        return picture;
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    const QPixmap styled = style->generatedIconPixmap(mode, picture, &option);
    // A style may return a null pixmap; the plain picture then stands in for it.
    return styled.isNull() ? picture : styled;
}

void drawPixmapCentred(QPainter& painter, const QRect& rect, const QPixmap& picture)
{
    if (picture.isNull())
        return;
    // Logical size, not device pixels: a picture 64 pixels wide at ratio 2 counts as 32, so in a
    // rect 40 wide it starts 4 from the left.
    const QSizeF shown = picture.deviceIndependentSize();
    const QPointF topLeft(
        rect.x() + (rect.width() - shown.width()) / 2.0, rect.y() + (rect.height() - shown.height()) / 2.0);
    painter.drawPixmap(topLeft, picture);
}

} // namespace tavren
