#pragma once

#include "favorites/Favorite.h"

#include <QList>

namespace tavren {

class FavoritesStore;

// Whether the favourite, found in `shown` at i, can move to i + step inside the list.
bool canMoveFavorite(const QList<Favorite>& shown, const Favorite& favorite, int step);

// Moves the favourite one place in the store so that it takes the place of the one that stands at i + step
// in `shown` (the order the user sees), and saves.  Nothing happens when either is not found.
void moveFavorite(const QList<Favorite>& shown, FavoritesStore& store, const Favorite& favorite, int step);

} // namespace tavren
