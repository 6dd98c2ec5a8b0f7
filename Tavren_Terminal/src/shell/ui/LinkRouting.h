#pragma once

#include "shell/ui/ForumsLink.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tavren {

class AppShellState;

// Where an incoming link leads.  Every way of failing (not a forum link, no favourite for the host, no stored
// login) ends at the favourites window without a message.
struct LinkRoute {
    // The forums session whose window to show; absent: show the favourites window.
    std::optional<QUuid> forumsSession;

    friend bool operator==(const LinkRoute&, const LinkRoute&) = default;
};

// Finds the board, opens or reuses its forums session and aims it at the thread; the session's id, or absent.
std::optional<QUuid> openForumsLink(AppShellState& state, const ForumsLink& link);

LinkRoute routeIncomingLink(const QUrl& url, AppShellState& state);

// The "tavren:" links among the program's arguments, in order (what the desktop hands over for the scheme).
QList<QUrl> linksFromArguments(const QStringList& arguments);

} // namespace tavren
