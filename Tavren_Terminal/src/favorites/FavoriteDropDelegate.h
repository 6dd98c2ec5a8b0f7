#pragma once

#include <QUuid>

#include <optional>

namespace tavren {

class FavoritesStore;

// The drop target behind one board row: while a drag is under way it moves the dragged favourite to this
// row's place in the store at once (the list rearranges itself live, and every step is saved), and the drop
// only ends the drag.  `draggingID` is shared by all rows of one list; the drag source sets it when a drag
// starts.
class FavoriteDropDelegate {
public:
    FavoriteDropDelegate(const QUuid& targetID, std::optional<QUuid>& draggingID, FavoritesStore& store,
        bool* reordering = nullptr);

    // The pointer entered this row.
    void dropEntered();
    // The drop landed on this row: the list is already in its final order.  Always accepted.
    bool performDrop();

    // Moves the element at `from` to the index `to`: the favourites between shift towards its old place.
    static void move(FavoritesStore& store, qsizetype from, qsizetype to);

private:
    QUuid targetID_;
    std::optional<QUuid>& draggingID_;
    FavoritesStore& store_;
    bool* reordering_;
};

} // namespace tavren
