#pragma once

#include <TavrenANSI/richtext/PixelSprite.h>

#include <QImage>
#include <QWidget>

class QPainter;

namespace tavren {

// A built-in pixel sprite drawn as a rounded square (36 points unless given).
class PixelAvatar : public QWidget {
    Q_OBJECT

public:
    explicit PixelAvatar(
        const PixelSprite& sprite, double size = PixelAvatarLayout::defaultSize, QWidget* parent = nullptr);

    const PixelSprite& sprite() const { return sprite_; }
    double avatarSize() const { return size_; }
    QSize sizeHint() const override;

    // Draws the avatar into the square whose top-left corner is `origin`.
    static void paint(QPainter& painter, const PixelSprite& sprite, QPointF origin, double size);
    // The avatar at `size` device pixels, transparent outside the rounded square.
    static QImage render(const PixelSprite& sprite, double size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PixelSprite sprite_;
    double size_;
};

} // namespace tavren
