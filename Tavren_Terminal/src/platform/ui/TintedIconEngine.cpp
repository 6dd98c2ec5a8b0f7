/*
 * Draws an icon's shape through a callback, recolours it and keeps the result in drawn_. Both
 * paint and pixmap go through scaledPixmap, which asks colorFor for the colour before it looks in
 * the cache. As the colour is part of the key, a new palette colour leads to a fresh drawing
 * without any change notice.
 */
#include "platform/ui/TintedIconEngine.h"

#include "platform/ui/IconPainting.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

namespace tavren {

namespace {

// Only a handful of sizes and colours are ever asked for; a palette change adds one set.
constexpr qsizetype cacheLimit = 64;

} // namespace

TintedIconEngine::TintedIconEngine(Draw draw, std::optional<QColor> color)
    : draw_(std::move(draw))
    , color_(color)
{
}

QColor TintedIconEngine::colorFor(QIcon::Mode mode) const
{
    const bool disabled = mode == QIcon::Disabled;
    if (color_) {
        QColor color = *color_;
        // The factor applies to the colour's own alpha, so a half-transparent colour drops to 0.2
        // when disabled.
        if (disabled)
            color.setAlphaF(color.alphaF() * 0.4f);
        return color;
    }
    const QPalette palette = QGuiApplication::palette();
    return palette.color(disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
}

QPixmap TintedIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TintedIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale)
{
    const int pixels = qMax(1, qRound(qMin(size.width(), size.height()) * scale));
    const QColor color = colorFor(mode);
    const QString cacheKey = QString::number(pixels) + u':' + QString::number(color.rgba(), 16);
    if (const auto found = drawn_.constFind(cacheKey); found != drawn_.constEnd())
        return *found;
    // Calling an empty std::function would throw, so a missing callback counts as a null picture.
    // Null results are cached as well, and the callback is not asked again while the entry lasts.
    QPixmap pixmap = draw_ ? draw_(pixels) : QPixmap();
    if (!pixmap.isNull()) {
        if (pixmap.width() != pixels || pixmap.height() != pixels)
            pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter painter(&pixmap);
        // SourceIn keeps the alpha already drawn and replaces the colour, multiplying in the new
        // colour's alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), color);
        painter.end();
        pixmap.setDevicePixelRatio(scale);
    }
    // The whole cache goes at once, with no record of use; pixmaps handed out earlier share their
    // data and stay valid.
    if (drawn_.size() >= cacheLimit)
        drawn_.clear();
    drawn_.insert(cacheKey, pixmap);
    return pixmap;
}

void TintedIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = scaledPixmap(rect.size(), mode, state, scale);
    drawPixmapCentred(*painter, rect, picture);
}

QIconEngine* TintedIconEngine::clone() const
{
    return new TintedIconEngine(draw_, color_);
}

QString TintedIconEngine::key() const
{
    return QStringLiteral("TintedIconEngine");
}

} // namespace tavren
