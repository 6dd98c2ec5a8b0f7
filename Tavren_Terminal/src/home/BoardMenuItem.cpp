/*
 * Describes a board's menu as a list of values and carries out the command picked from it.
 * boardMenuItems() decides from the favourite and the state which entries appear;
 * runBoardMenuCommand() later maps a command to a board action, the notifier or the move callback.
 */
#include "home/BoardMenuItem.h"

#include "notifications/ChatNotifier.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Derives the destructive flag from the command, so Delete is the one entry that carries it.
BoardMenuItem item(BoardMenuCommand command, const QString& title, const QString& symbol, bool enabled = true)
{
    return { command, title, symbol, enabled, command == BoardMenuCommand::remove };
}

// Default-made, so it has no command, which is what isDivider() tests.
const BoardMenuItem divider {};

} // namespace

bool offersConnectWithoutLogin(ConnectionProtocol protocol)
{
    return protocol == ConnectionProtocol::telnet || protocol == ConnectionProtocol::telnetTLS;
}

QList<BoardMenuItem> boardMenuItems(const Favorite& favorite, const BoardMenuState& state)
{
    QList<BoardMenuItem> items;
    if (offersConnectWithoutLogin(favorite.connectionProtocol) && state.hasCredentials) {
        items.append(item(BoardMenuCommand::connectWithoutLogin, u"Connect Without Logging In"_s,
            u"person.crop.circle.badge.questionmark"_s));
        // Added only together with the entry above it, so the menu never starts with a divider.
        items.append(divider);
    }
    items.append(item(BoardMenuCommand::edit, u"Edit"_s, u"pencil"_s));
    if (favorite.isTavren) {
        items.append(state.muted ? item(BoardMenuCommand::unmute, u"Unmute Notifications"_s, u"bell"_s)
                                 : item(BoardMenuCommand::mute, u"Mute Notifications"_s, u"bell.slash"_s));
    }
    if (state.offersMove) {
        items.append(divider);
        items.append(item(BoardMenuCommand::moveUp, u"Move Up"_s, u"arrow.up"_s, state.canMoveUp));
        items.append(item(BoardMenuCommand::moveDown, u"Move Down"_s, u"arrow.down"_s, state.canMoveDown));
    }
    // Edit is always present before this divider. A favourite with no login entry, notifications
    // entry or move items gives Edit, divider, Delete.
    items.append(divider);
    items.append(item(BoardMenuCommand::remove, u"Delete"_s, u"trash"_s));
    return items;
}

// Does not check whether the item was enabled; the caller must not pass a move that is impossible.
void runBoardMenuCommand(BoardMenuCommand command, const Favorite& favorite, const BoardActions& actions,
    ChatNotifier& notifier, const std::function<void(int step)>& move)
{
    // An action that was left unset is skipped, since calling an empty std::function would throw.
    auto run = [&favorite](const std::function<void(const Favorite&)>& action) {
        if (action)
            action(favorite);
    };
    switch (command) {
    case BoardMenuCommand::connectWithoutLogin:
        run(actions.terminalWithoutLogin);
        return;
    case BoardMenuCommand::edit:
        run(actions.edit);
        return;
    case BoardMenuCommand::mute:
        notifier.setBoardMuted(favorite.id, true);
        return;
    case BoardMenuCommand::unmute:
        // The next status exchange registers the board for pushes again.
        notifier.setBoardMuted(favorite.id, false);
        // Asked for only after the mute is lifted, so that a refresh finds the board unmuted.
        if (actions.refresh)
            actions.refresh();
        return;
    case BoardMenuCommand::moveUp:
        if (move)
            move(-1);
        return;
    case BoardMenuCommand::moveDown:
        if (move)
            move(1);
        return;
    case BoardMenuCommand::remove:
        run(actions.remove);
        return;
    }
}

} // namespace tavren
