/*
 * Moves a favourite by the order the user sees while changing the order that is stored. The shown
 * list picks the neighbour whose place is wanted; both are then looked up again by id in the
 * store, because an index in one list need not be valid in the other.
 */
#include "home/FavoriteMoves.h"

#include "favorites/FavoritesStore.h"

namespace tavren {

namespace {

qsizetype indexOf(const QList<Favorite>& favorites, const QUuid& id)
{
    for (qsizetype index = 0; index < favorites.size(); ++index) {
        if (favorites[index].id == id)
            return index;
    }
    return -1;
}

} // namespace

bool canMoveFavorite(const QList<Favorite>& shown, const Favorite& favorite, int step)
{
    const qsizetype from = indexOf(shown, favorite.id);
    if (from < 0)
        return false;
    const qsizetype to = from + step;
    return to >= 0 && to < shown.size();
}

void moveFavorite(const QList<Favorite>& shown, FavoritesStore& store, const Favorite& favorite, int step)
{
    if (!canMoveFavorite(shown, favorite, step))
        return;
    const QUuid target = shown[indexOf(shown, favorite.id) + step].id;
    const QList<Favorite>& stored = store.favorites();
    const qsizetype from = indexOf(stored, favorite.id);
    // With A, B, C stored, moving A to B's place gives 0 and 1, and the destination passed on is
    // 2; moving C to B's place gives 2 and 1, and 1 is passed on unchanged.
    const qsizetype to = indexOf(stored, target);
    if (from < 0 || to < 0)
        return;
    // The store counts the destination before the element is taken out; it saves and publishes.
    store.move(from, from < to ? to + 1 : to);
}

} // namespace tavren
