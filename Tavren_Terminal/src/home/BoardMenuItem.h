#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {

class ChatNotifier;

enum class BoardMenuCommand { connectWithoutLogin, edit, mute, unmute, moveUp, moveDown, remove };

// One entry of a board's menu: a command with its title and symbol, or a divider.
struct BoardMenuItem {
    std::optional<BoardMenuCommand> command; // none: a divider
    QString title;
    QString symbol;
    bool enabled = true;
    bool destructive = false;

    bool isDivider() const { return !command; }
    friend bool operator==(const BoardMenuItem&, const BoardMenuItem&) = default;
};

// What the menu needs to know at the moment it is built.
struct BoardMenuState {
    bool hasCredentials = false; // asked only for the protocols that can log in without the saved login
    bool muted = false;
    bool offersMove = false; // the owner reorders the favourites (the boards tab, not a board's page)
    bool canMoveUp = false;
    bool canMoveDown = false;
};

// The menu from top to bottom.  Move items stay, disabled, where a move is impossible, so that the menu does
// not change shape under the pointer; Delete is always last.
QList<BoardMenuItem> boardMenuItems(const Favorite& favorite, const BoardMenuState& state);

// Whether the menu would offer a login-less connection, given a saved login: only Telnet and TLS boards
// log in by themselves.  The keyring is asked only when this is true.
bool offersConnectWithoutLogin(ConnectionProtocol protocol);

// Runs a command as its item does.  `move` takes the step (-1 up, +1 down).
void runBoardMenuCommand(BoardMenuCommand command, const Favorite& favorite, const BoardActions& actions,
    ChatNotifier& notifier, const std::function<void(int step)>& move = {});

} // namespace tavren
