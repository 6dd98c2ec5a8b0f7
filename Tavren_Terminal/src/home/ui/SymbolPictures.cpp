/*
 * Keeps drawn symbol pixmaps in one process-wide table and draws only on a miss.
 */
#include "home/ui/SymbolPictures.h"

#include "platform/ui/Symbols.h"

#include <QHash>

namespace tavren {

namespace {

constexpr qsizetype maximumPictures = 256;

struct Table {
    QHash<QString, QPixmap> pictures;
    qint64 drawn = 0;
};

Table& table()
{
    static Table shared;
    return shared;
}

} // namespace

QPixmap symbolPicture(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    Table& cache = table();
    // Every argument that alters the picture is in the key, colour with alpha included:
    // "bell|16|ffff0000|2".
    const QString key = symbol + u'|' + QString::number(size) + u'|' + QString::number(color.rgba(), 16)
        + u'|' + QString::number(devicePixelRatio);
    if (const auto found = cache.pictures.constFind(key); found != cache.pictures.constEnd())
        return *found;
    // Clearing before the insert holds the table to 256 entries; drawn is not reset.
    if (cache.pictures.size() >= maximumPictures)
        cache.pictures.clear();
    ++cache.drawn;
    const QPixmap picture = symbolPixmap(symbol, size, color, devicePixelRatio);
    cache.pictures.insert(key, picture);
    return picture;
}

qint64 symbolPicturesDrawn()
{
    return table().drawn;
}

} // namespace tavren
