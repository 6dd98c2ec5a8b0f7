#include "shell/ui/AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace tavren {
namespace {

QIcon drawnIcon()
{
    QIcon icon;
    for (int size : { 16, 22, 32, 48, 64 }) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x20, 0x24, 0x30));
        painter.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size * 0.18, size * 0.18);
        QPen prompt(
            QColor(0x5f, 0xd7, 0x87), qMax(1.5, size / 10.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(prompt);
        painter.drawPolyline(QPolygonF({ QPointF(size * 0.22, size * 0.3), QPointF(size * 0.42, size * 0.5),
            QPointF(size * 0.22, size * 0.7) }));
        painter.drawLine(QPointF(size * 0.5, size * 0.72), QPointF(size * 0.78, size * 0.72));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

QIcon appIcon()
{
    return QIcon::fromTheme(QStringLiteral("utilities-terminal"), drawnIcon());
}

} // namespace tavren
