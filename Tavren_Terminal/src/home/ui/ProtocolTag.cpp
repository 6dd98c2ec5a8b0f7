/*
 * Paints a fixed-size rounded chip whose colours and text both follow from one protocol value set
 * at construction. Sizing and painting share the same text and font helpers, so the measured chip
 * fits what is drawn.
 */
#include "home/ui/ProtocolTag.h"

#include "home/HomeFaces.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"

#include <QFontDatabase>
#include <QPainter>

namespace tavren {

ProtocolTag::ProtocolTag(ConnectionProtocol connectionProtocol, QWidget* parent)
    : QWidget(parent)
    , protocol_(connectionProtocol)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text());
}

QString ProtocolTag::text() const
{
    return home::protocolTagText(protocol_);
}

QFont ProtocolTag::tagFont() const
{
    // The family comes from the system's fixed-width font, and only the point size is taken from
    // the home text style.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(homeFont(HomeTextStyle::caption2, this->font()).pointSizeF());
    font.setBold(true);
    return font;
}

QSize ProtocolTag::sizeHint() const
{
    const QFontMetrics metrics(tagFont());
    // Leaves 5 pixels at each side and 2 above and below: text 30 by 14 gives a chip of 40 by 18.
    return { metrics.horizontalAdvance(text()) + 10, metrics.height() + 4 };
}

void ProtocolTag::paintEvent(QPaintEvent*)
{
    QColor fill;
    QColor ink = Qt::white;
    // fill has no colour of its own before this switch, so a new protocol needs a case here.
    switch (protocol_) {
    case ConnectionProtocol::telnet:
        ink = HomePalette::secondary(palette());
        fill = ink;
        fill.setAlphaF(0.15f);
        break;
    case ConnectionProtocol::telnetTLS:
        fill = home::teal;
        break;
    case ConnectionProtocol::ssh:
        fill = home::mint;
        break;
    case ConnectionProtocol::localShell:
        fill = home::orange;
        break;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    painter.setFont(tagFont());
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace tavren
