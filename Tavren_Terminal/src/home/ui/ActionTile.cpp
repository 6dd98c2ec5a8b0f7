/*
 * Paints and updates one clickable tile: a symbol above a title, with a badge in the corner. The
 * constructor fixes title, symbol and look, while setBadge changes the count and dot and requests
 * a repaint. paintEvent takes the colours from face, hands the drawing to the static paintTile,
 * then adds the pressed shade and the badge. paintTile uses no widget state, so other widgets can
 * draw the same tile.
 */
#include "home/ui/ActionTile.h"

#include "home/HomeFaces.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/SymbolPictures.h"
#include "home/ui/TileBadge.h"
#include "platform/ui/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavren {

namespace {

constexpr int symbolSide = 22;

// The title on one line: shrunk a little before it is cut.
QFont fittingFont(QFont font, const QString& text, qreal width)
{
    // At most three steps of 0.9, so a 10 point font ends no smaller than 7.29; a title still too
    // wide is elided by the caller.
    for (int step = 0; step < 3 && QFontMetricsF(font).horizontalAdvance(text) > width; ++step) {
        // A font sized in pixels reports a point size of -1 and has to be scaled by its pixel
        // size, which must stay above zero.
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * 0.9);
        else
            font.setPixelSize(std::max(1, font.pixelSize() * 9 / 10));
    }
    return font;
}

} // namespace

ActionTile::ActionTile(QString title, QString systemImage, bool prominent, qint64 count, bool dot,
    std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , title_(std::move(title))
    , systemImage_(std::move(systemImage))
    , prominent_(prominent)
    , count_(count)
    , dot_(dot)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(60);
    setCursor(Qt::PointingHandCursor);
    setText(title_);
    setAccessibleName(home::actionTileName(title_, count_));
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void ActionTile::setBadge(qint64 count, bool dot)
{
    if (count == count_ && dot == dot_)
        return;
    count_ = count;
    dot_ = dot;
    setAccessibleName(home::actionTileName(title_, count_));
    update();
}

ActionTile::Face ActionTile::face() const
{
    if (prominent_) {
        QColor fill = home::green;
        fill.setAlphaF(0.85f);
        // The edge width of 0 makes paintTile draw without a pen.
        return { fill, Qt::transparent, 0, Qt::white, Qt::white };
    }
    return { HomePalette::tile(palette()), HomePalette::tileEdge(palette()), 1,
        HomePalette::accent(palette()), HomePalette::primary(palette()) };
}

void ActionTile::paintTile(QPainter& painter, const QRectF& rect, const Face& face,
    const QString& systemImage, const QString& title, const QFont& base, qreal devicePixelRatio)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half its width is taken off each side to keep the edge
    // inside rect.
    const qreal inset = face.edgeWidth / 2;
    painter.setPen(face.edgeWidth > 0 ? QPen(face.edge, face.edgeWidth) : QPen(Qt::NoPen));
    painter.setBrush(face.fill);
    painter.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), 10, 10);

    const QFont font = fittingFont(homeFont(HomeTextStyle::caption, base), title, rect.width() - 8);
    const qreal textHeight = QFontMetricsF(font).height();
    // Symbol, gap of 4 and text are centred as one block: with a text height of 14 it is 40 high
    // and starts 20 above the centre.
    const qreal top = rect.center().y() - (symbolSide + 4 + textHeight) / 2;
    const QPixmap symbol = symbolPicture(systemImage, symbolSide, face.symbol, devicePixelRatio);
    painter.drawPixmap(QPointF(rect.center().x() - symbolSide / 2.0, top), symbol);
    painter.setFont(font);
    painter.setPen(face.text);
    const QRectF textRect(rect.left() + 4, top + symbolSide + 4, rect.width() - 8, textHeight);
    painter.drawText(
        textRect, Qt::AlignCenter, QFontMetricsF(font).elidedText(title, Qt::ElideRight, textRect.width()));
    painter.restore();
}

void ActionTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRectF area = QRectF(rect()).adjusted(0, 6, -6, 0); // room for the badge over the corner
    paintTile(painter, area, face(), systemImage_, title_, font(), devicePixelRatioF());
    if (isDown()) {
        // paintTile restored the painter, so antialiasing has to be set again for the shade.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(area, 10, 10);
    }
    TileBadge::paint(painter, QPointF(width(), 0), count_, dot_, home::red, Qt::white, font());
}

} // namespace tavren
