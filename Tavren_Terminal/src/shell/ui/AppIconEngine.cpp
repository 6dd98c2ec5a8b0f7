/*
 * Draws an icon from an SVG file at whatever size is asked for and keeps the finished pictures.
 * Painting scales the request to device pixels and goes through pixmap, which looks in the cache
 * before it renders. The SVG is parsed on first need, and a file that does not load makes the icon
 * null and its pictures empty.
 */
#include "shell/ui/AppIconEngine.h"

#include "platform/ui/IconPainting.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QSvgRenderer>

#include <utility>

namespace tavren {

namespace {

// The window manager's four sizes, the tray's and a badge's: a few in all.
constexpr qsizetype drawnLimit = 16;

QString drawnKey(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    // A normal, off icon at 48 by 48 gets the key 48x48:0:1.
    return QString::number(size.width()) + u'x' + QString::number(size.height()) + u':'
        + QString::number(int(mode)) + u':' + QString::number(int(state));
}

} // namespace

AppIconEngine::AppIconEngine(QString fileName)
    : fileName_(std::move(fileName))
{
}

AppIconEngine::~AppIconEngine() = default;

QSvgRenderer& AppIconEngine::renderer()
{
    if (!renderer_)
        renderer_ = std::make_unique<QSvgRenderer>(fileName_);
    return *renderer_;
}

QSize AppIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State)
{
    if (!renderer().isValid())
        return {};
    // The drawing keeps its proportions: one of 100 by 50 asked for at 48 by 48 becomes 48 by 24.
    QSize fitted = renderer().defaultSize();
    if (!fitted.isEmpty())
        fitted.scale(size, Qt::KeepAspectRatio);
    return fitted;
}

QPixmap AppIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const QString key = drawnKey(size, mode, state);
    if (const auto found = drawn_.constFind(key); found != drawn_.constEnd())
        return *found;
    const QSize fitted = actualSize(size, mode, state);
    if (fitted.isEmpty())
        return {};
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, which would show around the drawing.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer().render(&painter);
    painter.end();
    QPixmap picture = QPixmap::fromImage(std::move(image));
    if (mode != QIcon::Normal)
        picture = styledIconPixmap(mode, picture);
    // The cache is emptied whole, not entry by entry: with 16 pictures held, the next new one
    // starts it again at 1.
    if (drawn_.size() >= drawnLimit)
        drawn_.clear();
    return *drawn_.insert(key, picture);
}

void AppIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // On a display with ratio 2, a 32-pixel rectangle gets a 64-pixel picture, which stays sharp.
    const qreal scale = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * scale, mode, state));
}

bool AppIconEngine::isNull()
{
    return !renderer().isValid();
}

QIconEngine* AppIconEngine::clone() const
{
    // The copy shares just the file name; it parses and caches for itself.
    return new AppIconEngine(fileName_);
}

QString AppIconEngine::key() const
{
    return QStringLiteral("AppIconEngine");
}

} // namespace tavren
