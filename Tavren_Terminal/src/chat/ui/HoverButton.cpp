/*
 * Paints a symbol over an optional rounded highlight. The mouse handlers keep two flags, one for
 * the pointer being over the button and one for the left button being held, and the paint turns
 * them into the highlight's opacity. Each handler then passes its event to QAbstractButton, whose
 * click handling stays as it is.
 */
#include "chat/ui/HoverButton.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tavren {

HoverButton::HoverButton(const QString& symbol, int side, QColor color, QWidget* parent)
    : QAbstractButton(parent)
    , symbol_(symbol)
    , side_(side)
    , color_(std::move(color))
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
}

// Pressed wins over hovering and the two never add up: a press under the pointer gives 0.18, not
// 0.28. Zero tells the paint to skip the rectangle.
qreal HoverButton::highlightOpacity(bool pressed, bool hovering)
{
    if (pressed)
        return 0.18;
    return hovering ? 0.1 : 0;
}

QSize HoverButton::sizeHint() const
{
    return { side_ + 2 * padding, side_ + 2 * padding };
}

void HoverButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = highlightOpacity(held_, hovering_);
    if (opacity > 0) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.fillPath(shape, namedColor(NamedColor::primary, palette(), opacity));
    }
    const QColor color = color_.isValid() ? color_ : namedColor(NamedColor::primary, palette());
    const QPixmap symbol = symbolPixmap(symbol_, side_, color, devicePixelRatioF());
    const QRectF target(QPointF(0, 0), QSizeF(side_, side_));
    // A 16-unit symbol in a 24 by 24 button moves by 12 - 8 = 4 on both axes; a larger button
    // still centres it at the same size.
    painter.drawPixmap(target.translated(QRectF(rect()).center() - target.center()), symbol, symbol.rect());
}

void HoverButton::enterEvent(QEnterEvent* event)
{
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event)
{
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void HoverButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        held_ = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        held_ = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

} // namespace tavren
