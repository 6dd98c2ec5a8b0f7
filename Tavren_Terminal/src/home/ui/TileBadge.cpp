/*
 * Measures and paints a count capsule or a dot through static functions, so a badge can be drawn
 * by another painter as well as by this widget. home::badgeFace picks the form for both steps, and
 * the widget just passes in its stored values.
 */
#include "home/ui/TileBadge.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tavren {

namespace {

constexpr qreal dotSide = 10;

// Used for measuring and drawing alike, so the count fits its capsule.
QFont badgeFont(const QFont& base)
{
    QFont font = homeFont(HomeTextStyle::caption2, base);
    font.setBold(true);
    return font;
}

} // namespace

TileBadge::TileBadge(qint64 count, bool dot, QColor color, QColor textColor, QWidget* parent)
    : QWidget(parent)
    , count_(count)
    , dot_(dot)
    , color_(std::move(color))
    , textColor_(std::move(textColor))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(home::badgeText(count_).value_or(QString()));
}

QSizeF TileBadge::size(qint64 count, bool dot, const QFont& base)
{
    switch (home::badgeFace(count, dot)) {
    case home::BadgeFace::none:
        // A default QSizeF is invalid and counts as empty, which is how paint knows to draw
        // nothing.
        return {};
    case home::BadgeFace::dot:
        return { dotSide, dotSide };
    case home::BadgeFace::count:
        break;
    }
    const QFontMetricsF metrics(badgeFont(base));
    const qreal height = metrics.height() + 2;
    // Dereferencing relies on badgeText having a value whenever badgeFace answers count. With a
    // height of 16, text 4 wide stays a 16-wide circle, and text 20 wide gives 30.
    return { std::max(height, metrics.horizontalAdvance(*home::badgeText(count)) + 10), height };
}

QSize TileBadge::sizeHint() const
{
    return size(count_, dot_, font()).toSize();
}

void TileBadge::paint(QPainter& painter, QPointF corner, qint64 count, bool dot, const QColor& color,
    const QColor& textColor, const QFont& base)
{
    const QSizeF extent = size(count, dot, base);
    if (extent.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The badge grows leftwards from the corner: at x 100, a badge 24 wide spans 76 to 100.
    const QRectF rect(QPointF(corner.x() - extent.width(), corner.y()), extent);
    painter.setPen(Qt::NoPen);
    if (home::badgeFace(count, dot) == home::BadgeFace::dot) {
        // The dot ignores the color argument, which fills only the capsule.
        painter.setBrush(home::red);
        painter.drawEllipse(rect);
    } else {
        painter.setBrush(color);
        painter.drawRoundedRect(rect, rect.height() / 2, rect.height() / 2);
        painter.setFont(badgeFont(base));
        painter.setPen(textColor);
        painter.drawText(rect, Qt::AlignCenter, *home::badgeText(count));
    }
    painter.restore();
}

void TileBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QPointF(width(), 0), count_, dot_, color_, textColor_, font());
}

} // namespace tavren
