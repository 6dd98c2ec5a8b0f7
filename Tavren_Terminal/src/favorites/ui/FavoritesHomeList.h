#pragma once

#include "favorites/BoardActions.h"
#include "favorites/BoardMenuItems.h"
#include "favorites/Favorite.h"

#include <QList>
#include <QWidget>

class QMenu;
class QStackedLayout;
class QVBoxLayout;

namespace tavren {

class FavoritesStore;

// The board list the favourites window shows until the home view exists: every favourite in stored order as a
// card with its connect button, the front-end buttons of Tavren boards and the board menu, and a toolbar with
// Quick Connect, Add Board and Settings.  It acts only through the board actions (and the store, for moving).
class FavoritesHomeList : public QWidget {
    Q_OBJECT

public:
    FavoritesHomeList(FavoritesStore& store, BoardActions actions, QWidget* parent = nullptr);

    void reload();
    // Runs a menu command as its item does.
    void perform(BoardCommand command, const Favorite& favorite);
    // The board menu of a favourite, filled as the card shows it.
    QMenu* makeMenu(const Favorite& favorite, QWidget* parent);

private:
    QWidget* makeCard(const Favorite& favorite, qsizetype position);
    QWidget* makeEmptyState();
    void move(const Favorite& favorite, int step);

    FavoritesStore& store_;
    BoardActions actions_;
    QStackedLayout* stack_ = nullptr;
    QWidget* listPage_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

} // namespace tavren
