/*
 * Holds one logo on behalf of an owning widget and has it scaled before the owner paints.
 * setSource records which logo is wanted and asks the cache; when nothing is there yet, the
 * cache's imageLoaded signal for the same key asks again. A found image is scaled at once, and
 * again when the owner is resized or shown, so pixmap normally answers from scaled_ during
 * painting.
 */
#include "home/ui/LogoPicture.h"

#include <QEvent>
#include <QWidget>

namespace tavren {

LogoPicture::LogoPicture(QWidget& owner, std::function<QSize()> logoSize, LogoCache* cache)
    : QObject(&owner)
    , owner_(owner)
    , logoSize_(std::move(logoSize))
    , cache_(cache ? *cache : LogoCache::shared())
{
    connect(&cache_, &LogoCache::imageLoaded, this, &LogoPicture::imageLoaded);
    owner_.installEventFilter(this);
}

bool LogoPicture::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &owner_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        prepare();
    return QObject::eventFilter(watched, event);
}

void LogoPicture::prepare()
{
    if (!image_.isNull() && logoSize_)
        pixmap(logoSize_(), owner_.devicePixelRatioF());
}

void LogoPicture::setSource(const QString& host, int port, const QString& id, LogoCache::Shape shape,
    const std::optional<QString>& version)
{
    const std::optional<QString> usable = version && !version->isEmpty() ? version : std::nullopt;
    if (host == host_ && port == port_ && id == id_ && shape == shape_ && usable == version_
        && !key_.isEmpty())
        return;
    host_ = host;
    port_ = port;
    id_ = id;
    shape_ = shape;
    version_ = usable;
    key_ = usable ? LogoCache::key(host, id, shape, *usable) : QString();
    // The old picture goes before the lookup, so a source whose logo is missing never shows the
    // previous one.
    image_ = {};
    scaled_.clear();
    load();
}

LogoPicture::Counters& LogoPicture::counters()
{
    static Counters shared;
    return shared;
}

void LogoPicture::load()
{
    if (!version_)
        return;
    ++counters().lookups;
    if (std::optional<QImage> image = cache_.image(host_, port_, id_, shape_, version_)) {
        image_ = *image;
        scaled_.clear();
        prepare();
        owner_.updateGeometry();
        owner_.update();
    }
}

void LogoPicture::imageLoaded(const QString& key)
{
    // The cache may serve many views, so other keys are ignored; once an image is held, repeated
    // signals do nothing.
    if (key == key_ && image_.isNull())
        load();
}

QPixmap LogoPicture::pixmap(QSize size, qreal devicePixelRatio)
{
    if (image_.isNull() || size.isEmpty())
        return {};
    const QString key = QStringLiteral("%1x%2@%3").arg(size.width()).arg(size.height()).arg(devicePixelRatio);
    auto found = scaled_.constFind(key);
    if (found != scaled_.constEnd())
        return *found;
    ++counters().scalings;
    QPixmap pixmap = QPixmap::fromImage(image_.scaled(
        (QSizeF(size) * devicePixelRatio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    scaled_.insert(key, pixmap);
    return pixmap;
}

} // namespace tavren
