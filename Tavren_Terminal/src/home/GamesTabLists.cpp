/*
 * Derives the games tab from the favourites and their status records. boardsWithGames comes first:
 * its result feeds the filter functions, and the boards that shownBoards lets through are meant
 * for yourMoves and waitingGames. No state is kept, so each filter function works out the
 * effective filter afresh, and the label, the boards and the captions agree as long as they get
 * the same list and id. The other functions compose row texts and launch strings.
 */
#include "home/GamesTabLists.h"

#include "home/GameCatalog.h"
#include "home/StatusText.h"

#include <algorithm>

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

QList<Favorite> boardsWithGames(const QList<Favorite>& favorites, const StatusLookup& status)
{
    QList<Favorite> boards;
    for (const Favorite& favorite : favorites) {
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        if (record && !GameCatalog::entries(*record).isEmpty())
            boards.append(favorite);
    }
    return boards;
}

std::optional<QUuid> effectiveBoardFilter(
    const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID)
{
    if (!boardID)
        return std::nullopt;
    const bool known = std::any_of(boardsWithGames.begin(), boardsWithGames.end(),
        [&](const Favorite& favorite) { return favorite.id == *boardID; });
    return known ? boardID : std::nullopt;
}

QList<Favorite> shownBoards(const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID)
{
    // A filter that survives this call is known to be in the list, so the loop below finds at
    // least one board and an outdated id cannot empty the tab.
    const std::optional<QUuid> filter = effectiveBoardFilter(boardsWithGames, boardID);
    if (!filter)
        return boardsWithGames;
    QList<Favorite> shown;
    for (const Favorite& favorite : boardsWithGames) {
        if (favorite.id == *filter)
            shown.append(favorite);
    }
    return shown;
}

QList<YourMove> yourMoves(const QList<Favorite>& shownBoards, const StatusLookup& status)
{
    QList<YourMove> moves;
    for (const Favorite& favorite : shownBoards) {
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        if (!record)
            continue;
        // Gives one row for each move, not for each game: a game with three waiting moves yields
        // three rows, ordered by board, then game, then move.
        for (const boardstatus::Game& game : record->games) {
            for (const boardstatus::Move& move : game.yourMove)
                moves.append({ favorite, game, move });
        }
    }
    return moves;
}

QList<WaitingGame> waitingGames(const QList<Favorite>& shownBoards, const StatusLookup& status)
{
    QList<WaitingGame> waiting;
    for (const Favorite& favorite : shownBoards) {
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        if (!record)
            continue;
        for (const boardstatus::Game& game : record->games) {
            // With 5 playing and 2 moves due, 3 remain. If the record reports fewer playing than
            // moves due, the result is negative and the game is left out, as it is at zero.
            const qint64 others = game.playing - game.yourMove.size();
            if (others > 0)
                waiting.append({ favorite, game, others });
        }
    }
    return waiting;
}

QString yoursSegmentTitle(qsizetype moves)
{
    if (moves < 1)
        return u"Your games"_s;
    return u"Your games"_s + separator + QString::number(moves) + u" to move"_s;
}

bool offersBoardFilter(const QList<Favorite>& boardsWithGames)
{
    return boardsWithGames.size() >= 2;
}

QString boardFilterLabel(const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID)
{
    const std::optional<QUuid> filter = effectiveBoardFilter(boardsWithGames, boardID);
    // Without an effective filter no board matches and the loop falls through to the title for all
    // boards. The filter is tested before it is dereferenced, because reading an empty optional is
    // undefined.
    for (const Favorite& favorite : boardsWithGames) {
        if (filter && favorite.id == *filter)
            return favorite.name;
    }
    return allBoardsTitle;
}

QList<BoardChoice> boardFilterChoices(const QList<Favorite>& boardsWithGames)
{
    // The choice without an id comes first, which gives the menu a way back to every board.
    QList<BoardChoice> choices { { std::nullopt, allBoardsTitle } };
    for (const Favorite& favorite : boardsWithGames)
        choices.append({ favorite.id, favorite.name });
    return choices;
}

bool cardsNameBoard(const QList<Favorite>& boardsWithGames, const std::optional<QUuid>& boardID)
{
    // An id that is no longer in the list counts as no filter, so with two boards and an outdated
    // id the cards still name their board.
    return boardsWithGames.size() >= 2 && !effectiveBoardFilter(boardsWithGames, boardID);
}

QString moveTitle(const boardstatus::Game& game, const boardstatus::Move& move)
{
    return game.name + u" #"_s + QString::number(move.game);
}

QString moveDetail(const boardstatus::Move& move, const QString& boardName, boardstatus::Date now)
{
    // Parts are collected first and joined last, so a missing deadline or an empty board name
    // takes its separator along: "Round 2 · Night Owl".
    QStringList parts { u"Round "_s + QString::number(move.round) };
    if (const std::optional<QString> left = deadlineText(move.deadline, now))
        parts.append(*left);
    if (!boardName.isEmpty())
        parts.append(boardName);
    return parts.join(separator);
}

QString moveLaunch(const boardstatus::Game& game, const boardstatus::Move& move)
{
    // This has the same form as the text the catalogue's turn-based card launches for its first
    // waiting game, so keep the two alike.
    return game.id.toUpper() + u'/' + QString::number(move.game);
}

QString waitingDetail(qint64 count, const QString& boardName)
{
    const QString games = count == 1 ? u"1 game"_s : QString::number(count) + u" games"_s;
    return games + separator + boardName;
}

QString waitingLaunch(const boardstatus::Game& game)
{
    return game.id.toUpper();
}

QString doorGamesDetail(const Favorite& favorite)
{
    return favorite.name + u" · in the terminal"_s;
}

} // namespace tavren::home
