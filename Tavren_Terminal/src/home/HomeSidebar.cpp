/*
 * Works out the sidebar's rows in three steps: tavrenBoards filters the favourites, sidebarCounts
 * totals their records, and sidebarRows sets each total beside its tab's title and symbol.
 * sidebarCounts does not filter for itself, so it has to be given the filtered list.
 */
#include "home/HomeSidebar.h"

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

QList<Favorite> tavrenBoards(const QList<Favorite>& favorites)
{
    QList<Favorite> boards;
    for (const Favorite& favorite : favorites) {
        if (favorite.isTavren)
            boards.append(favorite);
    }
    return boards;
}

SidebarCounts sidebarCounts(const QList<Favorite>& tavrenBoards, const StatusLookup& status)
{
    SidebarCounts counts;
    for (const Favorite& favorite : tavrenBoards) {
        // Calling an empty std::function throws, so a missing lookup is treated as no record.
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        if (!record)
            continue;
        // A negative count adds nothing rather than lowering the other boards' total: 3 and -1
        // give 3.
        counts.inbox += qMax<qint64>(0, record->mail);
        // Two boards with chat values 5 and 2 add 2 here, not 7.
        if (record->chat > 0)
            ++counts.chat;
        counts.games += record->yourMoveCount();
    }
    return counts;
}

QString tabTitle(HomeTab tab)
{
    switch (tab) {
    case HomeTab::boards:
        return u"Favorites"_s;
    case HomeTab::inbox:
        return u"Inbox"_s;
    case HomeTab::chat:
        return u"Chat"_s;
    case HomeTab::games:
        return u"Games"_s;
    }
    // Reached only by a value outside the enumerators.
    return {};
}

QString tabSymbol(HomeTab tab)
{
    switch (tab) {
    case HomeTab::boards:
        return u"rectangle.grid.1x2"_s;
    case HomeTab::inbox:
        return u"envelope"_s;
    case HomeTab::chat:
        return u"bubble.left.and.bubble.right"_s;
    case HomeTab::games:
        return u"gamecontroller"_s;
    }
    return {};
}

QList<SidebarRow> sidebarRows(const SidebarCounts& counts)
{
    QList<SidebarRow> rows;
    for (const HomeTab tab : allHomeTabs) {
        const qint64 count = tab == HomeTab::inbox ? counts.inbox
            : tab == HomeTab::chat                 ? counts.chat
            : tab == HomeTab::games                ? counts.games
                                                   : 0;
        rows.append({ tab, tabTitle(tab), tabSymbol(tab), count });
    }
    return rows;
}

} // namespace tavren::home
