/*
 * Keeps picture bytes in a QCache under one mutex, handing out copies so that no pointer outlives
 * the lock.
 */
#include "chat/ThumbnailCache.h"

#include <QMutexLocker>

namespace tavren {

ThumbnailCache::ThumbnailCache(qsizetype limit)
    : cache_(limit)
{
}

ThumbnailCache& ThumbnailCache::shared()
{
    static ThumbnailCache cache;
    return cache;
}

std::optional<QByteArray> ThumbnailCache::find(const QString& key) const
{
    QMutexLocker lock(&mutex_);
    if (const QByteArray* bytes = cache_.object(key))
        return *bytes;
    return std::nullopt;
}

void ThumbnailCache::insert(const QString& key, const QByteArray& bytes)
{
    QMutexLocker lock(&mutex_);
    // The cache owns the new array and deletes it at once if its cost exceeds the limit. Empty
    // bytes still cost 1.
    cache_.insert(key, new QByteArray(bytes), qMax<qsizetype>(1, bytes.size()));
}

void ThumbnailCache::clear()
{
    QMutexLocker lock(&mutex_);
    cache_.clear();
}

qsizetype ThumbnailCache::totalCost() const
{
    QMutexLocker lock(&mutex_);
    return cache_.totalCost();
}

} // namespace tavren
