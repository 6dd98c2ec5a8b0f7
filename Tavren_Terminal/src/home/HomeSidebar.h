#pragma once

#include "favorites/Favorite.h"
#include "home/HomeTab.h"
#include "home/StatusLookup.h"

#include <QList>
#include <QString>

// What the home window's sidebar shows: one row per tab, always in the same order, with the counts read
// from the Tavren boards' records.  Favourites of other boards never count, even with a record stored.
namespace tavren::home {

struct SidebarCounts {
    qint64 inbox = 0; // unread mail over the boards
    qint64 chat = 0; // boards with chat activity, not the activity itself
    qint64 games = 0; // pending moves over every game
    friend bool operator==(const SidebarCounts&, const SidebarCounts&) = default;
};

struct SidebarRow {
    HomeTab tab = HomeTab::boards;
    QString title;
    QString symbol;
    qint64 count = 0; // drawn as `badgeText` (HomeFaces.h): nothing at 0
    friend bool operator==(const SidebarRow&, const SidebarRow&) = default;
};

// The favourites whose board runs the Tavren server, in store order.
QList<Favorite> tavrenBoards(const QList<Favorite>& favorites);

SidebarCounts sidebarCounts(const QList<Favorite>& tavrenBoards, const StatusLookup& status);

QString tabTitle(HomeTab tab);
QString tabSymbol(HomeTab tab);

// The four rows; the boards row never shows a count.
QList<SidebarRow> sidebarRows(const SidebarCounts& counts);

} // namespace tavren::home
