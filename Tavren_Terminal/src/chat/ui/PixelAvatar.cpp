/*
 * Draws a pixel sprite as a rounded square, on a widget or into an image. The paint event and
 * render() both go through the static paint(), which takes cell rectangles and colours from
 * PixelAvatarLayout for the requested size and clips them to the rounded outline.
 */
#include "chat/ui/PixelAvatar.h"

#include <QPainter>
#include <QPainterPath>

namespace tavren {

PixelAvatar::PixelAvatar(const PixelSprite& sprite, double size, QWidget* parent)
    : QWidget(parent)
    , sprite_(sprite)
    , size_(size)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromStdString(sprite_.name));
    setFixedSize(sizeHint());
}

QSize PixelAvatar::sizeHint() const
{
    const int side = qCeil(size_);
    return { side, side };
}

void PixelAvatar::paint(QPainter& painter, const PixelSprite& sprite, QPointF origin, double size)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(origin);
    // The clip must be in place before anything is filled: the background and the corner cells are
    // plain rectangles.
    QPainterPath clip;
    const double radius = PixelAvatarLayout::cornerRadius(size);
    clip.addRoundedRect(QRectF(0, 0, size, size), radius, radius);
    painter.setClipPath(clip);
    painter.fillRect(QRectF(0, 0, size, size), QColor::fromRgb(PixelAvatarLayout::backgroundRgb(sprite)));
    for (const PixelAvatarCell& cell : PixelAvatarLayout::cells(sprite, size))
        painter.fillRect(QRectF(cell.x, cell.y, cell.side, cell.side), QColor::fromRgb(cell.rgb));
    painter.restore();
}

QImage PixelAvatar::render(const PixelSprite& sprite, double size)
{
    const int side = qCeil(size);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, sprite, { 0, 0 }, size);
    return image;
}

void PixelAvatar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget's side is rounded up, so a fractional size leaves a margin to split: 36.5 gives a
    // side of 37 and an offset of 0.25.
    const double x = (width() - size_) / 2;
    const double y = (height() - size_) / 2;
    paint(painter, sprite_, { x, y }, size_);
}

} // namespace tavren
