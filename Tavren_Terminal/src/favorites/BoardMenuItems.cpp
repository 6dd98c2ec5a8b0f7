/*
 * Turns one favourite into what the board list shows for it: the entries of its menu and a
 * one-line subtitle. Both branch on whether the favourite is a local shell, and both work from
 * their arguments alone, so a menu has to be built again after an edit or a move.
 */
#include "favorites/BoardMenuItems.h"

namespace tavren {

QList<BoardMenuItem> boardMenuItems(const Favorite& favorite, qsizetype position, qsizetype count)
{
    const bool shell = favorite.connectionProtocol == ConnectionProtocol::localShell;
    QList<BoardMenuItem> items;
    items.append({ BoardCommand::connect, QStringLiteral("Connect") });
    if (!shell)
        items.append({ BoardCommand::connectWithoutLogin, QStringLiteral("Connect Without Login") });
    if (favorite.isTavren) {
        items.append({ BoardCommand::club, QStringLiteral("Club"), true, true });
        items.append({ BoardCommand::chat, QStringLiteral("Chat") });
        items.append({ BoardCommand::mail, QStringLiteral("Mail") });
        items.append({ BoardCommand::forums, QStringLiteral("Forums") });
    }
    items.append({ BoardCommand::edit, QStringLiteral("Edit…"), true, true });
    items.append({ BoardCommand::moveUp, QStringLiteral("Move Up"), position > 0, true });
    // Both tests count: the last of 3 has 2 + 1 < 3 false and can't move down, while a position of
    // -1 would pass the second test alone.
    items.append(
        { BoardCommand::moveDown, QStringLiteral("Move Down"), position >= 0 && position + 1 < count });
    items.append({ BoardCommand::remove, QStringLiteral("Delete"), true, true });
    return items;
}

QString boardSubtitle(const Favorite& favorite)
{
    if (favorite.connectionProtocol == ConnectionProtocol::localShell) {
        // An absent path and an empty one give the same subtitle.
        const QString shell = favorite.shellPath.value_or(QString());
        return shell.isEmpty() ? QStringLiteral("Local Shell") : QStringLiteral("Local Shell · ") + shell;
    }
    return favorite.host + u':' + QString::number(favorite.port) + QStringLiteral(" · ")
        + displayName(favorite.connectionProtocol);
}

} // namespace tavren
