#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/BoardPageFace.h"
#include "status/BoardStatus.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;

namespace tavren {

class AdaptiveGridLayout;
class BoardBanner;
class BoardMenu;
class ChatNotifier;
class FavoriteStatusMonitor;
class GameTile;
class HomeRouter;
class HomeTile;
class RoundedButton;

// One Tavren board's own page: its banner and who is online, a large "Open Terminal", the Mail, Chat and
// Forums tiles with their counts, and a grid of its games.  Its toolbar holds Refresh and the board menu
// ("More", without the moves).  It reads the monitor's record for the board and follows every change in
// place: the banner, tiles and game tiles stay, only what changed is drawn again.
class BoardHomeView : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<boardstatus::Date()>;

    struct Services {
        ChatNotifier* notifier = nullptr; // the mute list; the shared notifier when none
        Clock now; // measures the moves' deadlines; the current time when none
        bool refreshKeys = true; // F5 and Ctrl+R on the page; off where the host already has them
    };

    static constexpr int bannerMaximumWidth = 768;
    static constexpr int bodyMaximumWidth = 800;
    static constexpr int openTerminalHeight = 52;
    static constexpr qreal openTerminalRadius = 18;
    static constexpr int gameColumnWidth = 160;
    static constexpr int gameSpacing = 10;
    static constexpr int onlineDotSide = 8;

    // What the benchmark and the tests count.
    struct Counters {
        int gameTilesBuilt = 0;
        int statusUpdates = 0; // records that differed from the one shown
    };

    BoardHomeView(Favorite favorite, FavoriteStatusMonitor* monitor, BoardActions actions, HomeRouter* router,
        Services services, QWidget* parent = nullptr);
    BoardHomeView(Favorite favorite, FavoriteStatusMonitor* monitor, BoardActions actions, HomeRouter* router,
        QWidget* parent = nullptr);
    ~BoardHomeView() override;

    const Favorite& favorite() const { return favorite_; }
    const home::BoardPageFace& face() const { return face_; }
    // Refresh and "More": the host may move them into its own header; they go with the page.
    QWidget* toolbar() const { return toolbar_; }
    // The board menu as "More" shows it.
    BoardMenu* makeMoreMenu();

    BoardBanner* banner() const { return banner_; }
    RoundedButton* openTerminalButton() const { return openTerminal_; }
    QList<HomeTile*> tiles() const { return tiles_; }
    QList<GameTile*> gameTiles() const { return gameTiles_; }
    QLabel* onlineLabel() const { return online_; }
    QWidget* onlineDot() const { return onlineDot_; }
    QLabel* gamesTitle() const { return gamesTitle_; }
    QWidget* gamesGrid() const { return gamesGrid_; }
    QWidget* body() const { return body_; }
    const Counters& counters() const { return counters_; }

    // Reads the board's record again (the monitor's signals call it).
    void applyStatus();

private:
    QWidget* makeToolbar();
    QWidget* makeHead(QWidget* parent);
    QWidget* makeBody(QWidget* parent);
    void applyGames();
    void runTile(int index);
    void refresh();
    boardstatus::Date now() const;

    Favorite favorite_;
    QPointer<FavoriteStatusMonitor> monitor_;
    BoardActions actions_;
    QPointer<HomeRouter> router_;
    Services services_;
    std::optional<boardstatus::Status> status_;
    home::BoardPageFace face_;
    Counters counters_;

    QPointer<QWidget> toolbar_;
    QScrollArea* scroll_ = nullptr;
    BoardBanner* banner_ = nullptr;
    QWidget* onlineRow_ = nullptr;
    QWidget* onlineDot_ = nullptr;
    QLabel* online_ = nullptr;
    QWidget* body_ = nullptr;
    RoundedButton* openTerminal_ = nullptr;
    QList<HomeTile*> tiles_;
    QLabel* gamesTitle_ = nullptr;
    QWidget* gamesGrid_ = nullptr;
    AdaptiveGridLayout* gamesLayout_ = nullptr;
    QList<GameTile*> gameTiles_;
};

} // namespace tavren
