/*
 * Keeps a widget's drawn face in a pixmap and calls the draw function again only when the stored
 * key no longer matches or the cache was invalidated.
 */
#include "home/ui/FaceCache.h"

#include <QPainter>
#include <QWidget>

namespace tavren {

namespace {

qint64& drawnCount()
{
    static qint64 count = 0;
    return count;
}

} // namespace

qint64 FaceCache::facesDrawn()
{
    return drawnCount();
}

void FaceCache::paint(
    QWidget& owner, QPainter& painter, size_t state, const std::function<void(QPainter&)>& draw)
{
    const qreal ratio = owner.devicePixelRatioF();
    const qint64 palette = owner.palette().cacheKey();
    if (!valid_ || size_ != owner.size() || ratio_ != ratio || palette_ != palette || state_ != state) {
        // Allocated in device pixels but drawn in logical ones: 200 by 100 at ratio 2 becomes a
        // 400 by 200 pixmap.
        pixmap_ = QPixmap(owner.size() * ratio);
        pixmap_.setDevicePixelRatio(ratio);
        pixmap_.fill(Qt::transparent);
        QPainter face(&pixmap_);
        // A painter on a pixmap does not start with the widget's font.
        face.setFont(owner.font());
        draw(face);
        face.end();
        size_ = owner.size();
        ratio_ = ratio;
        palette_ = palette;
        state_ = state;
        valid_ = true;
        ++drawnCount();
    }
    painter.drawPixmap(0, 0, pixmap_);
}

} // namespace tavren
