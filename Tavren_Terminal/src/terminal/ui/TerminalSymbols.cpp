#include "terminal/ui/TerminalSymbols.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QString themeName(const QString& symbol)
{
    static const QHash<QString, QString> names {
        { u"bubble.left.and.bubble.right"_s, u"user-available"_s },
        { u"bubble.left.and.bubble.right.fill"_s, u"user-available"_s },
        { u"envelope"_s, u"mail-unread"_s },
        { u"envelope.badge.fill"_s, u"mail-message-new"_s },
        { u"arrow.up.arrow.down.circle"_s, u"network-transmit-receive"_s },
        { u"arrow.up.arrow.down.circle.fill"_s, u"network-transmit-receive"_s },
        { u"textformat.size"_s, u"format-text-bold"_s },
        { u"bolt.slash.fill"_s, u"network-offline"_s },
        { u"bolt.fill"_s, u"network-wired"_s },
        { u"arrow.down.circle.fill"_s, u"go-down"_s },
        { u"arrow.up.circle.fill"_s, u"go-up"_s },
        { u"minus"_s, u"list-remove"_s },
        { u"plus"_s, u"list-add"_s },
    };
    return names.value(symbol);
}

// A letter in a circle: enough to tell the buttons apart where the theme has no icon.
QIcon drawn(const QString& symbol, const QColor& color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    QFont font = painter.font();
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    const bool filled = symbol.endsWith(u".fill"_s);
    if (filled)
        painter.setBrush(color);
    QString glyph = symbol.left(1).toUpper();
    if (symbol.startsWith(u"arrow.up.arrow.down"_s))
        glyph = u"⇅"_s;
    else if (symbol.startsWith(u"arrow.down"_s))
        glyph = u"↓"_s;
    else if (symbol.startsWith(u"arrow.up"_s))
        glyph = u"↑"_s;
    else if (symbol.startsWith(u"bolt"_s))
        glyph = u"↯"_s;
    else if (symbol.startsWith(u"textformat"_s))
        glyph = u"A"_s;
    else if (symbol.startsWith(u"bubble"_s))
        glyph = u"…"_s;
    else if (symbol.startsWith(u"envelope"_s))
        glyph = u"✉"_s;
    else if (symbol == u"minus"_s)
        glyph = u"−"_s;
    else if (symbol == u"plus"_s)
        glyph = u"+"_s;
    painter.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

} // namespace

QIcon symbolIcon(const QString& symbol, const QColor& color)
{
    const QString name = themeName(symbol);
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return drawn(symbol, color);
}

QColor stateColor(const QString& name)
{
    if (name == "blue"_L1 || name == "accent"_L1)
        return QColor(0x0A, 0x84, 0xFF);
    if (name == "green"_L1)
        return QColor(0x30, 0xD1, 0x58);
    if (name == "red"_L1)
        return QColor(0xFF, 0x45, 0x3A);
    return QColor(0x8E, 0x8E, 0x93);
}

} // namespace tavren
