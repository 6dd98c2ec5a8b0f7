/*
 * Reorders the store while a favourite is dragged over the rows. Entering a row looks up the
 * dragged favourite and the row's own by id and moves the first to the second's place; dropping
 * clears the shared drag state. Indexes are looked up afresh on entry because earlier moves have
 * shifted them.
 */
#include "favorites/FavoriteDropDelegate.h"

#include "favorites/FavoritesStore.h"

namespace tavren {

namespace {

std::optional<qsizetype> indexOf(const FavoritesStore& store, const QUuid& id)
{
    const QList<Favorite>& favorites = store.favorites();
    for (qsizetype index = 0; index < favorites.size(); ++index) {
        if (favorites[index].id == id)
            return index;
    }
    return std::nullopt;
}

} // namespace

FavoriteDropDelegate::FavoriteDropDelegate(
    const QUuid& targetID, std::optional<QUuid>& draggingID, FavoritesStore& store, bool* reordering)
    : targetID_(targetID)
    , draggingID_(draggingID)
    , store_(store)
    , reordering_(reordering)
{
}

void FavoriteDropDelegate::dropEntered()
{
    // Without a drag, or over the dragged row itself, nothing changes.
    if (!draggingID_ || *draggingID_ == targetID_)
        return;
    if (reordering_)
        *reordering_ = true;
    const std::optional<qsizetype> from = indexOf(store_, *draggingID_);
    if (!from)
        return;
    const std::optional<qsizetype> to = indexOf(store_, targetID_);
    if (!to)
        return;
    move(store_, *from, *to);
}

bool FavoriteDropDelegate::performDrop()
{
    draggingID_.reset();
    if (reordering_)
        *reordering_ = false;
    return true;
}

void FavoriteDropDelegate::move(FavoritesStore& store, qsizetype from, qsizetype to)
{
    // Moving down passes the place after the target, moving up the target itself: from 1 to 3
    // passes 4, from 3 to 1 passes 1.
    store.move(from, from < to ? to + 1 : to);
}

} // namespace tavren
