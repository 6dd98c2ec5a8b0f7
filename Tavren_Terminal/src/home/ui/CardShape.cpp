/*
 * Paints the shared card background: a borderless fill, then an optional hairline over its edge,
 * with the painter's state saved and restored around both.
 */
#include "home/ui/CardShape.h"

#include "home/ui/HomePalette.h"

#include <QPainter>

namespace tavren {

void paintCardShape(
    QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette, bool hairline)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(HomePalette::card(palette));
    painter.drawRoundedRect(rect, radius, radius);
    if (hairline) {
        painter.setPen(QPen(HomePalette::tileEdge(palette), 1));
        painter.setBrush(Qt::NoBrush);
        // A 1-pixel pen straddles its path, so the half-pixel inset keeps the stroke inside rect:
        // a 100-wide card gets a 99-wide outline.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }
    painter.restore();
}

} // namespace tavren
