#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/BoardListStyle.h"
#include "home/HomeRoute.h"
#include "status/BoardStatus.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace tavren {

class BoardGridLayout;
class BoardListCanvas;
class BoardSlot;
class BoardView;
class ChatNotifier;
class Defaults;
class FavoriteStatusMonitor;
class FavoritesStore;
class HomeRouter;
class SegmentButton;

// The home window's boards tab: every favourite in stored order, as cards in a grid or as one compact list,
// with the header (title or way back, the layout picker, Refresh, Quick Connect, Add Board), the board
// menus, reordering by drag or by the menu's moves, and its own stack of pages (a board's home, a forums
// session's levels).  A forums session the router shows from a board's page goes onto the stack above that
// page as its forum list; shown from anywhere else, while it still exists, it fills the tab.
//
// It reads the monitor's records in place: a change of records updates only the cards whose record
// changed, and a change of favourites moves the existing cards (a changed favourite gets a new view in the
// same slot).  The keyring is asked once per card made, never per record or paint.
class BoardsTab : public QWidget {
    Q_OBJECT

public:
    struct Services {
        Defaults* defaults = nullptr; // where the layout is stored; the standard settings when none
        ChatNotifier* notifier = nullptr; // the mute list; the shared notifier when none
        // Whether a forums session still lives; none: no session does.
        std::function<bool(const QUuid& sessionID)> forumsSessionExists;
        // The view of a forums session for the embedded face (`route` none) or a forums route; none gives the
        // stand-in.
        // `push` puts the view's next level on the tab's stack.
        std::function<QWidget*(const QUuid& sessionID, const std::optional<HomeRoute>& route,
            const std::function<void(const HomeRoute&)>& push, QWidget* parent)>
            forumsView;
    };

    // What the benchmark and the tests count.
    struct Counters {
        int viewsBuilt = 0;
        int statusUpdates = 0; // views handed a record that differed
    };

    BoardsTab(FavoritesStore& store, FavoriteStatusMonitor* monitor, BoardActions actions, HomeRouter& router,
        Services services, QWidget* parent = nullptr);
    BoardsTab(FavoritesStore& store, FavoriteStatusMonitor* monitor, BoardActions actions, HomeRouter& router,
        QWidget* parent = nullptr);
    ~BoardsTab() override;

    BoardListStyle listStyle() const { return style_; }
    void setListStyle(BoardListStyle style);

    const QList<HomeRoute>& path() const { return path_; }
    void push(const HomeRoute& route);
    void back();
    // What the forums views on the stack call to push their next level.
    std::function<void(const HomeRoute&)> pushAction();
    void openBoard(const Favorite& favorite);

    bool canMoveFavorite(const Favorite& favorite, int step) const;
    void moveFavorite(const Favorite& favorite, int step);

    // The drag of one favourite: started by a slot, ended whichever way `QDrag::exec` returns.
    const std::optional<QUuid>& dragging() const { return dragging_; }
    bool reordering() const { return reordering_; }
    void beginDrag(const QUuid& favoriteID);
    void endDrag();

    // The slots in the order shown.
    QList<BoardSlot*> slotsInOrder() const;
    BoardSlot* slotOf(const QUuid& favoriteID) const;
    // The page on top of the stack, or none on the list.
    QWidget* currentPage() const;
    bool showsEmbeddedForums() const;
    const Counters& counters() const { return counters_; }

    // Checks again whether the router's forums session still lives (the host calls it when sessions change).
    void updateEmbeddedForums();

private:
    QWidget* makeHeader();
    QWidget* emptyPage();
    QScrollArea* listPage();
    void addPage(QWidget* page);
    QWidget* makeEmptyState();
    QWidget* makeListPage();
    void applyListColumnStyle();
    void syncFavorites();
    void rebuildViews();
    BoardView* makeView(const Favorite& favorite);
    BoardSlot* makeSlot(const Favorite& favorite);
    void applyStatuses();
    void applyDragState();
    void startDrag(BoardSlot& slot);
    void showTop();
    QWidget* makeRoutePage(const HomeRoute& route);
    void updateHeader();
    void refresh();
    bool stackReaches(const QUuid& session) const;
    void closeStackedForumsLeft();
    std::optional<boardstatus::Status> statusOf(const QUuid& favoriteID) const;

    FavoritesStore& store_;
    QPointer<FavoriteStatusMonitor> monitor_;
    BoardActions actions_;
    HomeRouter& router_;
    Services services_;
    BoardListStyle style_;
    QList<Favorite> favorites_; // as last shown
    QHash<QUuid, BoardSlot*> slots_;
    QList<HomeRoute> path_;
    std::optional<QUuid> dragging_;
    bool reordering_ = false;
    Counters counters_;

    QStackedWidget* pages_ = nullptr;
    QWidget* emptyPage_ = nullptr;
    QScrollArea* listPage_ = nullptr;
    QWidget* listColumn_ = nullptr;
    BoardListCanvas* canvas_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* routePage_ = nullptr;
    QWidget* forumsPage_ = nullptr;
    std::optional<QUuid> embeddedForums_;
    std::optional<QUuid> stackedForums_; // the forums session pushed above a board's page
    QToolButton* back_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* picker_ = nullptr;
    SegmentButton* expanded_ = nullptr;
    SegmentButton* compact_ = nullptr;
    QList<QWidget*> listTools_;
    QHBoxLayout* pageTools_ = nullptr;
};

} // namespace tavren
