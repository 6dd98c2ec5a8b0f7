#pragma once

#include <QPixmap>
#include <QSize>

#include <functional>

class QPainter;
class QWidget;

namespace tavren {

// The picture of a drawn piece, made again only when its size, pixel ratio, palette or state changed or
// its owner said its content did: painting a frame is then one copy, not the rounded clips and text layout
// the face is made of.
class FaceCache {
public:
    void invalidate() { valid_ = false; }
    // `state` stands for what else the face shows (pressed, a text that follows the clock).
    void paint(QWidget& owner, QPainter& painter, size_t state, const std::function<void(QPainter&)>& draw);

    // How many faces were made since the start: the benchmark shows none is made per frame.
    static qint64 facesDrawn();

private:
    QPixmap pixmap_;
    QSize size_;
    qreal ratio_ = 0;
    qint64 palette_ = 0;
    size_t state_ = 0;
    bool valid_ = false;
};

} // namespace tavren
