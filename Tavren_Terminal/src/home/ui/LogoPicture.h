#pragma once

#include "status/LogoCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace tavren {

// One logo of a view: asks the shared cache once, listens for its own key, and keeps the picture scaled
// per size and device pixel ratio, so that painting never decodes or scales.
class LogoPicture : public QObject {
    Q_OBJECT

public:
    explicit LogoPicture(QWidget& owner, LogoCache* cache = nullptr);

    // No version (or an empty one) asks nothing of the cache and shows the fallback.
    void setSource(const QString& host, int port, const QString& id, LogoCache::Shape shape,
        const std::optional<QString>& version);

    bool hasImage() const { return !image_.isNull(); }
    // The picture stretched to `size`; null when there is none.
    QPixmap pixmap(QSize size, qreal devicePixelRatio);

private:
    void imageLoaded(const QString& key);
    void load();

    QWidget& owner_;
    LogoCache& cache_;
    QString host_;
    int port_ = LogoCache::defaultPort;
    QString id_;
    LogoCache::Shape shape_ = LogoCache::Shape::square;
    std::optional<QString> version_;
    QString key_;
    QImage image_;
    QHash<QString, QPixmap> scaled_;
};

} // namespace tavren
