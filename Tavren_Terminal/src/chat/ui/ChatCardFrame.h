#pragma once

#include <QPalette>
#include <QRectF>

class QPainter;

namespace tavren {

// The frame file cards and link cards share, so that they look alike in a conversation: blue at 0.06
// inside a rectangle rounded by 8, its edge blue at 0.2, one pixel wide.
struct ChatCardFrame {
    static constexpr int padding = 10;
    static constexpr int maxWidth = 360;
    static constexpr qreal radius = 8;

    static void draw(QPainter& painter, const QRectF& rect, const QPalette& palette);
};

} // namespace tavren
