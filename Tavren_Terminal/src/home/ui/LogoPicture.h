#pragma once

#include "status/LogoCache.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace tavren {

// One logo of a view: asks the shared cache once, listens for its own key, and keeps the picture scaled
// per size and device pixel ratio, so that painting never decodes or scales.
class LogoPicture : public QObject {
    Q_OBJECT

public:
    // `logoSize` tells the size the owner draws the logo at for its current geometry; the picture is scaled
    // to it when the owner is resized or the picture arrives, not while painting.
    LogoPicture(QWidget& owner, std::function<QSize()> logoSize, LogoCache* cache = nullptr);

    // No version (or an empty one) asks nothing of the cache and shows the fallback.
    void setSource(const QString& host, int port, const QString& id, LogoCache::Shape shape,
        const std::optional<QString>& version);

    bool hasImage() const { return !image_.isNull(); }

    // How often any logo view asked the cache for a picture (memory or disk) and scaled one: the benchmark
    // shows that neither happens once the first frame is drawn.
    struct Counters {
        qint64 lookups = 0;
        qint64 scalings = 0;
    };
    static Counters& counters();
    // The picture stretched to `size`; null when there is none.
    QPixmap pixmap(QSize size, qreal devicePixelRatio);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void prepare();
    void imageLoaded(const QString& key);
    void load();

    QWidget& owner_;
    std::function<QSize()> logoSize_;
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
