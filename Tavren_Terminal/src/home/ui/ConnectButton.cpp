/*
 * A fixed 44 by 44 button that paints its own disc and symbol and passes clicks to the action
 * given at construction.
 */
#include "home/ui/ConnectButton.h"

#include "home/HomeFaces.h"
#include "home/ui/SymbolPictures.h"
#include "platform/ui/Symbols.h"

#include <QPainter>

namespace tavren {

ConnectButton::ConnectButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
{
    setFixedSize(44, 44);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(home::connectTerminalName);
    setToolTip(home::connectTerminalName);
    // An empty action is left unconnected, since calling an empty std::function throws.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ConnectButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = home::green;
    // Opaque while pressed, slightly see-through at rest.
    fill.setAlphaF(isDown() ? 1.0f : 0.85f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()));
    constexpr int side = 22;
    // Centres the symbol: (44 - 22) / 2 leaves 11 on each side.
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0),
        symbolPicture(QStringLiteral("terminal"), side, Qt::white, devicePixelRatioF()));
}

} // namespace tavren
