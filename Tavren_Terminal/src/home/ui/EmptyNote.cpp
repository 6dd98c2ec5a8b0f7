/*
 * Lays out a symbol, a title and a description as one centred column. sizeHint and paintEvent add
 * up the same heights, gaps and line limits (3 for the title, 8 for the description), so a change
 * to one must be made in the other or the text no longer fits the hinted size.
 */
#include "home/ui/EmptyNote.h"

#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/SymbolPictures.h"
#include "platform/ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavren {

namespace {

QFont titleFont(const QFont& base)
{
    QFont font = homeFont(HomeTextStyle::title2, base);
    font.setBold(true);
    return font;
}

} // namespace

EmptyNote::EmptyNote(QString title, QString systemImage, QString description, QWidget* parent)
    : QWidget(parent)
    , title_(std::move(title))
    , systemImage_(std::move(systemImage))
    , description_(std::move(description))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(title_);
    setAccessibleDescription(description_);
}

// Measured for a width of 360, which leaves 280 for text after the padding. The fixed parts come
// to 140: 80 of padding, the symbol's 40 and two gaps of 10.
QSize EmptyNote::sizeHint() const
{
    const qreal width = 360;
    const qreal inner = width - 2 * padding;
    const qreal height = 2 * padding + symbolSide + spacing
        + plainLinesHeight(titleFont(font()), inner, title_, 3) + spacing
        + plainLinesHeight(homeFont(HomeTextStyle::callout, font()), inner, description_, 8);
    return QSizeF(width, height).toSize();
}

void EmptyNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF inner = QRectF(rect()).adjusted(padding, padding, -padding, -padding);
    const QFont title = titleFont(font());
    const QFont callout = homeFont(HomeTextStyle::callout, font());
    // Measured again for the real width, where the text may wrap differently than at the hinted
    // one.
    const qreal titleHeight = plainLinesHeight(title, inner.width(), title_, 3);
    const qreal descriptionHeight = plainLinesHeight(callout, inner.width(), description_, 8);
    const qreal total = symbolSide + spacing + titleHeight + spacing + descriptionHeight;
    // Centres the column but never starts it above the padding. With an inner area from 40 to 140
    // and a column 160 high, centring would give 10; the note starts at 40 and runs over at the
    // bottom instead.
    qreal top = std::max(inner.top(), inner.center().y() - total / 2);
    const QColor secondary = HomePalette::secondary(palette());
    painter.drawPixmap(QPointF(inner.center().x() - symbolSide / 2.0, top),
        symbolPicture(systemImage_, symbolSide, secondary, devicePixelRatioF()));
    top += symbolSide + spacing;
    painter.setFont(title);
    painter.setPen(HomePalette::primary(palette()));
    drawPlainLines(
        painter, QRectF(inner.left(), top, inner.width(), titleHeight), title_, 3, Qt::AlignHCenter);
    top += titleHeight + spacing;
    painter.setFont(callout);
    painter.setPen(secondary);
    drawPlainLines(painter, QRectF(inner.left(), top, inner.width(), descriptionHeight), description_, 8,
        Qt::AlignHCenter);
}

} // namespace tavren
