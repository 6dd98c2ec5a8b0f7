#pragma once

#include "favorites/Favorite.h"
#include "home/StatusLookup.h"
#include "status/BoardStatus.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// What the games tab shows, derived afresh from the status records at every redraw: the boards with games,
// the ones the filter lets through, the moves waiting for the user and the games waiting on others, and the
// texts of the segment picker and the board filter.
namespace tavren::home {

enum class GamesShow { play, yours };

struct YourMove {
    Favorite favorite;
    boardstatus::Game game;
    boardstatus::Move move;
};

struct WaitingGame {
    Favorite favorite;
    boardstatus::Game game;
    qint64 count = 0; // players the game waits on
};

// One choice of the board filter: none stands for every board.
struct BoardChoice {
    std::optional<QUuid> boardID;
    QString title;
    friend bool operator==(const BoardChoice&, const BoardChoice&) = default;
};

inline const QString allBoardsTitle = QStringLiteral("All Boards");

// The favourites, in order, whose record yields at least one catalogue entry (an open club counts).
QList<Favorite> boardsWithGames(const QList<Favorite>& favorites, const StatusLookup& status);

// A filter naming a board that has no games any more lets every board through: the label could not name it
// and, with fewer than two boards left, no menu would be there to undo it.
std::optional<QUuid> effectiveBoardFilter(
    const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID);

QList<Favorite> shownBoards(const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID);
QList<YourMove> yourMoves(const QList<Favorite>& shownBoards, const StatusLookup& status);
QList<WaitingGame> waitingGames(const QList<Favorite>& shownBoards, const StatusLookup& status);

// The second segment: "Your games", or with the moves the filter shows, "Your games · 3 to move".
QString yoursSegmentTitle(qsizetype moves);

// The filter menu exists only with two or more boards that have games.
bool offersBoardFilter(const QList<Favorite>& boardsWithGames);
QString boardFilterLabel(const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID);
QList<BoardChoice> boardFilterChoices(const QList<Favorite>& boardsWithGames);

// Cards name their board only while several boards are shown together.
bool cardsNameBoard(const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID);

// A your-move row: "Kestrune #7" over "Round 2 · 1 min left · Night Owl"; its Play launches "KESTRUNE/7".
QString moveTitle(const boardstatus::Game& game, const boardstatus::Move& move);
QString moveDetail(const boardstatus::Move& move, const QString& boardName, boardstatus::Date now);
QString moveLaunch(const boardstatus::Game& game, const boardstatus::Move& move);

// A waiting row: "2 games · Night Owl"; it launches the upper-case id alone.
QString waitingDetail(qint64 count, const QString& boardName);
QString waitingLaunch(const boardstatus::Game& game);

// The door-games row's second line.
QString doorGamesDetail(const Favorite& favorite);

} // namespace tavren::home
