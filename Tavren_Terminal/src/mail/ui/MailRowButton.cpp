/*
 * Paints itself entirely from its MailRowItem: tintColor picks the square's colour, the button's
 * state shades it, and the symbol goes on top in white.
 */
#include "mail/ui/MailRowButton.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace tavren {

MailRowButton::MailRowButton(MailRowItem item, QWidget* parent)
    : QAbstractButton(parent)
    , item_(std::move(item))
{
    setText(item_.text);
    setToolTip(item_.text);
    setAccessibleName(item_.text);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A click on the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
}

QColor MailRowButton::tintColor(MailRowTint tint, const QPalette& palette)
{
    switch (tint) {
    case MailRowTint::destructive:
        return namedColor(NamedColor::red, palette);
    case MailRowTint::purple:
        return namedColor(NamedColor::purple, palette);
    case MailRowTint::blue:
        return namedColor(NamedColor::blue, palette);
    case MailRowTint::grey:
    case MailRowTint::none:
        break;
    }
    // Grey and no tint share this fixed colour, which does not follow the palette.
    return QColor(0x8e, 0x8e, 0x93);
}

void MailRowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tintColor(item_.tint, palette());
    // Pressed is tested first because the pointer is normally over a pressed button too.
    if (isDown())
        fill = fill.darker(120);
    else if (underMouse())
        fill = fill.lighter(115);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    painter.fillPath(shape, fill);
    const QPixmap symbol = symbolPixmap(item_.symbol, symbolSide, Qt::white, devicePixelRatioF());
    const QRectF target(QPointF(0, 0), QSizeF(symbolSide, symbolSide));
    // Centres the symbol: on the 20 pixel square, the centre (10, 10) less (6, 6) puts its corner
    // at (4, 4).
    painter.drawPixmap(target.translated(QRectF(rect()).center() - target.center()), symbol, symbol.rect());
}

} // namespace tavren
