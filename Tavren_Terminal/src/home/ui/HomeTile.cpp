/*
 * Paints a clickable tile with its symbol at the top left and its title along the bottom edge.
 * paintEvent goes through face_, giving it faceState for the pressed look and paintFace as the
 * routine that draws. The title is not part of that state, so setTitle has to invalidate the face
 * itself.
 */
#include "home/ui/HomeTile.h"
#include "home/ui/FaceCache.h"

#include "home/ui/CardShape.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/SymbolPictures.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace tavren {

namespace {

constexpr int symbolGap = 8;

int symbolSide(const QFont& base)
{
    return static_cast<int>(std::lround(QFontMetricsF(homeFont(HomeTextStyle::title3, base)).height()));
}

QFont scaled(QFont font, qreal scale)
{
    // A font set in pixels reports a point size of -1, so its pixel size is scaled instead, kept
    // at 1 or more because Qt refuses a size of zero.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pixelSize() * scale))));
    return font;
}

} // namespace

HomeTile::HomeTile(QString title, QString systemImage, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , systemImage_(std::move(systemImage))
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void HomeTile::setTitle(const QString& title)
{
    // Comes before the comparison, so setting the same title again also drops the stored face.
    face_.invalidate();
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    update();
}

QFont HomeTile::titleFont() const
{
    QFont font = homeFont(HomeTextStyle::subheadline, this->font());
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont HomeTile::fittedTitleFont(const QFont& font, const QString& title, qreal width)
{
    const qreal advance = QFontMetricsF(font).horizontalAdvance(title);
    // The second test also keeps the division below from a zero advance.
    if (advance <= width || advance <= 0)
        return font;
    // A title 200 wide in a space of 170 is scaled by 0.85; in a space of 100 it would need 0.5,
    // gets 0.8 and is elided when painted.
    return scaled(font, std::max(smallestTitleScale, width / advance));
}

QSize HomeTile::sizeHint() const
{
    // With a symbol of 24 and a title 18 high the content is 24 + 8 + 18 = 50, raised to 52, and
    // the padding makes the tile 76 high.
    const int content = std::max(minimumContentHeight,
        symbolSide(font()) + symbolGap + static_cast<int>(std::ceil(QFontMetricsF(titleFont()).height())));
    return { 120, content + 2 * padding };
}

QSize HomeTile::minimumSizeHint() const
{
    return { 60, sizeHint().height() };
}

void HomeTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    face_.paint(*this, painter, faceState(), [this](QPainter& face) { paintFace(face); });
}

size_t HomeTile::faceState() const
{
    return isDown() ? 1u : 0u;
}

void HomeTile::paintFace(QPainter& painter)
{
    const QRectF area = rect();
    paintCardShape(painter, area, radius, palette());
    if (isDown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        painter.drawRoundedRect(area, radius, radius);
    }
    const QRectF content = area.adjusted(padding, padding, -padding, -padding);
    const int side = symbolSide(font());
    painter.drawPixmap(content.topLeft(),
        symbolPicture(systemImage_, side, HomePalette::accent(palette()), devicePixelRatioF()));
    const QFont font = fittedTitleFont(titleFont(), text(), content.width());
    const QFontMetricsF metrics(font);
    // Placed from the bottom with the fitted font's height, so a shrunk title still sits on the
    // lower padding.
    const QRectF titleRect(
        content.left(), content.bottom() - metrics.height(), content.width(), metrics.height());
    painter.setFont(font);
    painter.setPen(HomePalette::primary(palette()));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter,
        metrics.elidedText(text(), Qt::ElideRight, titleRect.width()));
}

} // namespace tavren
