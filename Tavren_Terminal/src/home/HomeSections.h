#pragma once

#include "favorites/Favorite.h"
#include "home/ChatLists.h"
#include "home/InboxLists.h"

#include <QList>
#include <QString>

// The sections of the inbox and chat lists: which appear, their headers, and how each row is identified so
// that a row keeps its place and state when the list changes.  Recent mail rows are named by the entry's
// id, board rows by the favourite's id, room and conversation rows by their position in their list.
namespace tavren::home {

struct HomeSection {
    enum class Kind { recent, mailboxes, rooms, messages, boards };

    Kind kind = Kind::recent;
    QString header;
    QStringList rowIDs;
    friend bool operator==(const HomeSection&, const HomeSection&) = default;
};

// "Recent" only with entries, then the mailbox section, always.
QList<HomeSection> inboxSections(const QList<RecentMail>& recent, const QList<Favorite>& boards);
// "Rooms" and "Messages" only when not empty, then the board section, always.
QList<HomeSection> chatSections(
    const QList<RoomEntry>& rooms, const QList<DMEntry>& dms, const QList<Favorite>& boards);

} // namespace tavren::home
