/*
 * Paints the background and edge that file and link cards share, and leaves the painter's pen and
 * hints as they were.
 */
#include "chat/ui/ChatCardFrame.h"

#include "platform/ui/NamedColor.h"

#include <QPainter>
#include <QPainterPath>

namespace tavren {

void ChatCardFrame::draw(QPainter& painter, const QRectF& rect, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel edge centred half a pixel inside covers whole pixels: a width of 100 is outlined
    // from 0.5 to 99.5.
    const QRectF inside = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(inside, radius, radius);
    painter.fillPath(shape, namedColor(NamedColor::blue, palette, 0.06));
    painter.setPen(QPen(namedColor(NamedColor::blue, palette, 0.2), 1));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace tavren
