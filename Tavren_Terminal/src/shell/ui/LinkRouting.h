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
// login) ends at the favourites window; a forum link that no saved Tavren board can open also says so, since
// a click that only raises the favourites would look as if the link were broken.
struct LinkRoute {
    // The forums session whose window to show; absent: show the favourites window.
    std::optional<QUuid> forumsSession;
    // The host of a forum link that matches no saved Tavren board (an unknown host, an ordinary board).
    std::optional<QString> unmatchedHost;

    friend bool operator==(const LinkRoute&, const LinkRoute&) = default;
};

// Finds the board, opens or reuses its forums session and aims it at the thread; the session's id, or absent.
std::optional<QUuid> openForumsLink(AppShellState& state, const ForumsLink& link);

LinkRoute routeIncomingLink(const QUrl& url, AppShellState& state);

// What the favourites window says of a link that matches no saved Tavren board, and what it offers.
struct UnmatchedLinkText {
    QString sentence;
    QString advice;
    QString addButton;
};
UnmatchedLinkText unmatchedLinkText(const QString& host);

// The "tavren:" links among the program's arguments, in order (what the desktop hands over for the scheme).
QList<QUrl> linksFromArguments(const QStringList& arguments);

} // namespace tavren
