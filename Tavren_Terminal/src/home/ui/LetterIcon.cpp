/*
 * Draws a rounded tile in a tint with a short text derived from a name. The drawing is a static
 * function that takes all its input as arguments, so other views can put the same tile into their
 * own painter; the widget passes it its stored fields and its rect.
 */
#include "home/ui/LetterIcon.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tavren {

LetterIcon::LetterIcon(QString name, QColor tint, QColor foreground, QWidget* parent)
    : QWidget(parent)
    , name_(std::move(name))
    , tint_(std::move(tint))
    , foreground_(std::move(foreground))
{
    setFixedSize(side, side);
    setAccessibleName(name_);
}

void LetterIcon::paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint,
    const QColor& foreground, const QFont& base)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The corners scale with the rect: a side of 44 gives a radius of 44 × 0.22 = 9.68.
    shape.addRoundedRect(rect, rect.width() * 0.22, rect.height() * 0.22);
    painter.fillPath(shape, tint);
    QFont font = homeFont(HomeTextStyle::title2, base);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(foreground);
    painter.drawText(rect, Qt::AlignCenter, home::letterIconText(name));
    painter.restore();
}

void LetterIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), name_, tint_, foreground_, font());
}

} // namespace tavren
