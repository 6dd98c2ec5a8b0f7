#pragma once

#include <QByteArray>
#include <QCache>
#include <QMutex>
#include <QString>

#include <optional>

namespace tavren {

// The process's chat thumbnails in memory: a cost-limited cache from a card's key to the picture's bytes,
// each entry costing its byte count, so that scrolling back or reopening a conversation fetches a picture
// once.  Nothing goes to disk.  Safe from any thread.
class ThumbnailCache {
public:
    static constexpr qsizetype costLimit = 64 * 1024 * 1024;

    explicit ThumbnailCache(qsizetype limit = costLimit);

    static ThumbnailCache& shared();

    std::optional<QByteArray> find(const QString& key) const;
    // A later insert under the same key replaces the earlier bytes; bytes above the limit are not kept.
    void insert(const QString& key, const QByteArray& bytes);
    void clear();
    qsizetype totalCost() const;

private:
    mutable QMutex mutex_;
    // QCache hands out pointers only while its lock is held; a copy of the bytes leaves it.
    QCache<QString, QByteArray> cache_;
};

} // namespace tavren
