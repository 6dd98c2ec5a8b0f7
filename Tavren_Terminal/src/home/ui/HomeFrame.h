#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/HomeSidebar.h"
#include "home/HomeTab.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/ChatTab.h"
#include "home/ui/InboxTab.h"

#include <QPointer>
#include <QWidget>

class QListWidget;
class QSplitter;
class QStackedWidget;

namespace tavren {

class AppState;
class ChatNotifier;
class Defaults;
class FavoriteStatusMonitor;
class GamesTab;
class HomeMailSessions;
class HomeRouter;
class Scheduler;

// The home window: a sidebar with Favorites, Inbox, Chat and Games and their counts, and beside it the
// chosen tab, made afresh each time it is chosen.  The frame owns the router, which every tab and page
// asks for navigation; each set of the router's tab selects that tab, while a click in the sidebar changes
// only the selection.  It also owns the background mail sessions of the inbox's row actions, so that their
// idle close outlives the inbox tab's view, and hands a clicked chat notification to the router when it
// comes on screen and whenever the click is announced.
class HomeFrame : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarMinimumWidth = 150;
    static constexpr int sidebarIdealWidth = 170;
    static constexpr int sidebarMaximumWidth = 220;
    static constexpr int detailMinimumWidth = 480;
    static constexpr int detailMinimumHeight = 360;

    struct Services {
        Defaults* defaults = nullptr; // the standard settings when none
        ChatNotifier* notifier = nullptr; // the clicked notification; the shared notifier when none
        Scheduler* scheduler = nullptr; // the idle close of background mail sessions; the system's when none
        BoardsTab::Services boards;
        ChatTab::ChatViewMaker chatView;
        InboxTab::MailViewMaker mailView;
    };

    HomeFrame(AppState& state, FavoriteStatusMonitor* monitor, BoardActions actions, Services services,
        QWidget* parent = nullptr);
    HomeFrame(
        AppState& state, FavoriteStatusMonitor* monitor, BoardActions actions, QWidget* parent = nullptr);
    ~HomeFrame() override;

    HomeRouter& router() { return *router_; }
    HomeMailSessions& mailSessions() { return *mailSessions_; }
    HomeTab selection() const { return selection_; }
    // What the sidebar shows now.
    QList<home::SidebarRow> sidebarRows() const;
    QListWidget* sidebar() const { return sidebar_; }
    QSplitter* splitter() const { return splitter_; }

    // The view of the selected tab; only one exists at a time.
    QWidget* currentTab() const { return current_; }
    BoardsTab* boardsTab() const;
    InboxTab* inboxTab() const;
    ChatTab* chatTab() const;
    GamesTab* gamesTab() const;

    // Takes the notifier's clicked notification, if any, to the router.
    void consumePendingTap();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void select(HomeTab tab);
    QWidget* makeTab(HomeTab tab);
    void updateCounts();
    void favoritesChanged();
    QList<Favorite> favorites() const;

    AppState& state_;
    QPointer<FavoriteStatusMonitor> monitor_;
    BoardActions actions_;
    Services services_;
    HomeRouter* router_;
    HomeMailSessions* mailSessions_;
    HomeTab selection_ = HomeTab::boards;
    QSplitter* splitter_ = nullptr;
    QListWidget* sidebar_ = nullptr;
    QStackedWidget* detail_ = nullptr;
    QWidget* current_ = nullptr;
    bool syncingSidebar_ = false;
};

} // namespace tavren
