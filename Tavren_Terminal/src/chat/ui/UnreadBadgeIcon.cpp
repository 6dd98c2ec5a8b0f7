/*
 * Draws an envelope with a count on a red capsule over its top right corner. pixmap() measures the
 * count in the badge font, has layout() place both shapes on a canvas grown to hold them, then
 * paints envelope, capsule and text in that order, so the later cover the earlier.
 */
#include "chat/ui/UnreadBadgeIcon.h"

#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QFont countFont()
{
    QFont font;
    font.setPointSizeF(UnreadBadgeIcon::countPointSize);
    font.setBold(true);
    return font;
}

} // namespace

UnreadBadgeIcon::Layout UnreadBadgeIcon::layout(int side, QSize text)
{
    // The width never falls below the height, so a narrow count gets a circle: text 6 by 14 needs
    // 6 + 8 = 14 across but becomes 16 by 16.
    const QSize capsule(std::max(text.width() + 2 * horizontalPadding, text.height() + 2 * verticalPadding),
        text.height() + 2 * verticalPadding);
    // The capsule's top-trailing corner sits `overhang` right of and above the envelope's; the canvas grows
    // by that much to the right and up, and to the left when a long count is wider than the envelope.
    const int capsuleLeft = side + overhang - capsule.width();
    // With a side of 20 and a capsule 30 wide, capsuleLeft is 20 + 6 - 30 = -4: both shapes move
    // right by 4.
    const int shiftRight = std::max(0, -capsuleLeft);
    Layout out;
    out.envelope = QRect(QPoint(shiftRight, overhang), QSize(side, side));
    out.capsule = QRect(QPoint(shiftRight + capsuleLeft, 0), capsule);
    out.canvas = QSize(shiftRight + side + overhang, overhang + side);
    return out;
}

QPixmap UnreadBadgeIcon::pixmap(int count, int side, const QPalette& palette, qreal devicePixelRatio)
{
    const QString text = QString::number(count);
    const QFont font = countFont();
    const QFontMetrics metrics(font);
    const Layout placed = layout(side, QSize(metrics.horizontalAdvance(text), metrics.height()));
    // Allocated in device pixels; the ratio set next keeps the drawing in layout units.
    QPixmap canvas(placed.canvas * devicePixelRatio);
    canvas.setDevicePixelRatio(devicePixelRatio);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(placed.envelope.topLeft(),
        symbolPixmap(u"envelope.fill"_s, side, palette.color(QPalette::ButtonText), devicePixelRatio));
    painter.setPen(Qt::NoPen);
    painter.setBrush(namedColor(NamedColor::red, palette));
    const qreal radius = placed.capsule.height() / 2.0;
    painter.drawRoundedRect(QRectF(placed.capsule), radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(placed.capsule, Qt::AlignCenter, text);
    painter.end();
    return canvas;
}

} // namespace tavren
