#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"

#include <QMenu>

#include <functional>

namespace tavren {

class ChatNotifier;

// A board's menu, built for the moment it is shown: the login-less connection, Edit, the mute item, the
// moves (only when the owner offers them) and Delete.  Every command goes through the actions, the move
// given, or the notifier's mute list.
class BoardMenu : public QMenu {
    Q_OBJECT

public:
    using Move = std::function<void(int step)>;
    using CanMove = std::function<bool(int step)>;

    // No `move`: no move items (a board's own page).  `notifier`: the shared one when none.
    BoardMenu(Favorite favorite, BoardActions actions, Move move = {}, CanMove canMove = {},
        ChatNotifier* notifier = nullptr, QWidget* parent = nullptr);

    // The action titled `title`, if the menu has one.
    QAction* item(const QString& title) const;
};

} // namespace tavren
