#pragma once

#include "favorites/Favorite.h"

#include <QList>
#include <QString>

namespace tavren {

// The commands the board list offers for one favourite, in menu order, and their titles.  Front ends and the
// club are offered only for Tavren boards; local shells have no login, so no login-less connection either.
enum class BoardCommand {
    connect,
    connectWithoutLogin,
    club,
    chat,
    mail,
    forums,
    edit,
    moveUp,
    moveDown,
    remove
};

struct BoardMenuItem {
    BoardCommand command;
    QString title;
    bool enabled = true;
    bool separatorBefore = false;
};

// `position` is the favourite's place in a list of `count`.
QList<BoardMenuItem> boardMenuItems(const Favorite& favorite, qsizetype position, qsizetype count);

// "host:port · Protocol", or the shell for a local shell.
QString boardSubtitle(const Favorite& favorite);

} // namespace tavren
