#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/GamesTabLists.h"
#include "status/BoardStatus.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tavren {

class AdaptiveGridLayout;
class EmptyNote;
class FavoriteStatusMonitor;
class GameCard;
class GameLinkRow;
class MoveRow;
class SegmentButton;

// The home window's games tab: "Play", a grid of game cards per board with its door games, and "Your
// games", the moves waiting for the user and the games waiting on others; a board filter once two boards
// have games.  Everything shown is derived from the monitor's records each time they change, and the pieces
// already shown are updated in place.  Its only state is the segment and the filter, neither stored.
class GamesTab : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<boardstatus::Date()>;

    struct Services {
        Clock now; // measures the moves' deadlines; the current time when none
    };

    static constexpr int cardColumnWidth = 360;
    static constexpr int cardSpacing = 12;
    static constexpr int yoursMaximumWidth = 800;

    struct Counters {
        int cardsBuilt = 0;
        int rowsBuilt = 0; // move and waiting rows
        int rebuilds = 0; // derivations of the lists
    };

    // `favorites`: the Tavren boards in stored order.
    GamesTab(FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions,
        Services services, QWidget* parent = nullptr);
    GamesTab(FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions,
        QWidget* parent = nullptr);

    void setFavorites(const QList<Favorite>& favorites);

    // The segment shown ("Show": Play or Your games).
    home::GamesShow segment() const { return show_; }
    void setSegment(home::GamesShow show);
    const std::optional<QUuid>& boardFilter() const { return boardID_; }
    void setBoardFilter(const std::optional<QUuid>& boardID);

    // The lists as last derived.
    const QList<Favorite>& boardsWithGames() const { return boardsWithGames_; }
    const QList<Favorite>& shownBoards() const { return shownBoards_; }
    const QList<home::YourMove>& yourMoves() const { return yourMoves_; }
    const QList<home::WaitingGame>& waitingGames() const { return waitingGames_; }

    QAbstractButton* playSegment() const;
    QAbstractButton* yoursSegment() const;
    QToolButton* filterButton() const { return filter_; }
    // The filter's menu as it opens now.
    QMenu* filterMenu();
    EmptyNote* noGamesNote() const { return noGames_; }
    EmptyNote* noProgressNote() const { return noProgress_; }
    QWidget* playView() const { return playView_; }
    QWidget* yoursView() const { return yoursView_; }
    QList<GameCard*> cards() const;
    QList<GameLinkRow*> doorRows() const;
    const QList<MoveRow*>& moveRows() const { return moveRows_; }
    const QList<GameLinkRow*>& waitingRows() const { return waitingRows_; }
    QLabel* moveHeader() const { return moveHeader_; }
    QLabel* waitingHeader() const { return waitingHeader_; }
    const Counters& counters() const { return counters_; }

    // Derives the lists again and updates what is shown (the monitor's signals call it).
    void rebuild();

private:
    struct BoardGroup {
        QUuid favoriteID;
        QWidget* grid = nullptr;
        AdaptiveGridLayout* layout = nullptr;
        QList<GameCard*> cards;
        GameLinkRow* doorRow = nullptr;
    };

    QWidget* makeHeader();
    QWidget* makeSegments(QWidget* parent);
    QWidget* makeYoursView(QWidget* parent);
    void applyShow();
    void applyPlay();
    void applyGroup(BoardGroup& group, const Favorite& favorite, const boardstatus::Status& status);
    void clearGroups();
    void applyYours();
    void fillFilterMenu();
    void refresh();
    std::optional<boardstatus::Status> statusOf(const Favorite& favorite) const;
    boardstatus::Date now() const;

    QPointer<FavoriteStatusMonitor> monitor_;
    QList<Favorite> favorites_;
    BoardActions actions_;
    Services services_;
    home::GamesShow show_ = home::GamesShow::play;
    std::optional<QUuid> boardID_;

    QHash<QUuid, std::optional<boardstatus::Status>> records_; // as read by the last rebuild
    QList<Favorite> boardsWithGames_;
    QList<Favorite> shownBoards_;
    QList<home::YourMove> yourMoves_;
    QList<home::WaitingGame> waitingGames_;
    Counters counters_;

    QToolButton* filter_ = nullptr;
    QMenu* filterMenu_ = nullptr;
    SegmentButton* playSegment_ = nullptr;
    SegmentButton* yoursSegment_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* noGamesBox_ = nullptr;
    EmptyNote* noGames_ = nullptr;
    QWidget* playView_ = nullptr;
    QVBoxLayout* playColumn_ = nullptr;
    QList<BoardGroup> groups_;
    QWidget* yoursBox_ = nullptr;
    QWidget* yoursView_ = nullptr;
    QVBoxLayout* yoursColumn_ = nullptr;
    EmptyNote* noProgress_ = nullptr;
    QLabel* moveHeader_ = nullptr;
    QWidget* moveBox_ = nullptr;
    QVBoxLayout* moveColumn_ = nullptr;
    QList<MoveRow*> moveRows_;
    QLabel* waitingHeader_ = nullptr;
    QWidget* waitingBox_ = nullptr;
    QVBoxLayout* waitingColumn_ = nullptr;
    QList<GameLinkRow*> waitingRows_;
};

} // namespace tavren
