/*
 * Turns one favourite and its callbacks into a popup menu. The constructor first gathers what the
 * items depend on into a state, lets boardMenuItems choose the entries from it, and makes one
 * action per entry. A triggered action hands its command to runBoardMenuCommand. The state is
 * taken once, so a menu has to be built anew each time it is shown.
 */
#include "home/ui/BoardMenu.h"

#include "home/BoardMenuItem.h"
#include "notifications/ChatNotifier.h"
#include "platform/ui/Symbols.h"

namespace tavren {

BoardMenu::BoardMenu(Favorite favorite, BoardActions actions, Move move, CanMove canMove,
    ChatNotifier* notifier, QWidget* parent)
    : QMenu(parent)
{
    ChatNotifier& mutes = notifier ? *notifier : ChatNotifier::shared();
    BoardMenuState state;
    // The keyring is asked only where the answer can show the item.
    state.hasCredentials = offersConnectWithoutLogin(favorite.connectionProtocol) && actions.hasCredentials
        && actions.hasCredentials(favorite);
    // The mute list is asked only for a Tavren board; for others muted stays false.
    state.muted = favorite.isTavren && mutes.isBoardMuted(favorite.id);
    state.offersMove = static_cast<bool>(move);
    // Without canMove both directions count as impossible, even when a move is offered.
    state.canMoveUp = move && canMove && canMove(-1);
    state.canMoveDown = move && canMove && canMove(1);

    const QColor symbolColour = palette().color(QPalette::WindowText);
    for (const BoardMenuItem& entry : boardMenuItems(favorite, state)) {
        if (entry.isDivider()) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(symbolIcon(entry.symbol, symbolColour), entry.title);
        action->setEnabled(entry.enabled);
        if (entry.destructive)
            action->setObjectName(QStringLiteral("destructive"));
        // The lambda keeps copies, because the entries and the constructor's arguments are gone
        // when an item is chosen. The notifier is held by reference and has to outlive the menu.
        connect(
            action, &QAction::triggered, this, [command = *entry.command, favorite, actions, move, &mutes] {
                runBoardMenuCommand(command, favorite, actions, mutes, move);
            });
    }
}

QAction* BoardMenu::item(const QString& title) const
{
    for (QAction* action : actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

} // namespace tavren
