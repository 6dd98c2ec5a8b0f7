/*
 * Checks the lists and texts behind the games tab, and the texts of a board's page. The tab's
 * lists form a chain: boardsWithGames picks boards by their status records, shownBoards narrows
 * them by the filter, and yourMoves and waitingGames collect rows from what is left. Boards
 * supplies favorites, records and the lookup that joins them. Small helpers flatten the resulting
 * structs to strings, so a whole list, including its order, is compared at once.
 */
#include "home/GamesTabLists.h"
#include "home/BoardPageFace.h"

#include <QHash>

#include <gtest/gtest.h>

namespace tavren::home {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Person;
using boardstatus::Status;

// Each call makes a new random id, so boards stay distinct even with equal names. Records and
// filters go by this id.
Favorite board(const QString& name)
{
    return Favorite { .id = QUuid::createUuid(), .name = name, .isTavren = true };
}

// Derives the name from the id by raising its first letter, "duo" to "Duo", and gives each listed
// move round 2.
Game game(const QString& id, qint64 playing, QList<qint64> moves = {})
{
    Game made { .id = id, .name = id.left(1).toUpper() + id.mid(1), .playing = playing };
    for (qint64 number : moves)
        made.yourMove.append(Move { .game = number, .round = 2 });
    return made;
}

// Four boards: one with games of every kind, one with only its club open, one that never answered and one
// that answered without games.
struct Boards {
    Favorite owl = board(u"Night Owl"_s);
    Favorite pellary = board(u"The Pellary"_s);
    Favorite silent = board(u"Silent"_s);
    Favorite bare = board(u"Bare"_s);
    QHash<QUuid, Status> records;

    Boards()
    {
        // The ids used as keys exist already, since the member initializers run before this body.
        // `silent` gets no record at all, which the lookup reports as nullopt, while `bare` has a
        // record that merely lacks games.
        records[owl.id] = Status { .games = {
                                       game(u"kestrune"_s, 3, { 7 }), // playing with others and to move
                                       game(u"chess"_s, 1), // only waiting
                                       game(u"open"_s, 0), // only open to join
                                       game(u"duo"_s, 0, { 1, 2 }), // two moves, nobody else
                                   } };
        records[pellary.id] = Status { .clubOpen = true };
        records[bare.id] = Status { .mail = 2 };
    }
    QList<Favorite> favorites() const { return { owl, pellary, silent, bare }; }
    // The returned function captures this, so it must not outlive the Boards object. It reads the
    // records when called and therefore sees changes made to them later.
    StatusLookup lookup() const
    {
        return [this](const Favorite& favorite) -> std::optional<Status> {
            if (!records.contains(favorite.id))
                return std::nullopt;
            return records.value(favorite.id);
        };
    }
};

QStringList names(const QList<Favorite>& favorites)
{
    QStringList out;
    for (const Favorite& favorite : favorites)
        out.append(favorite.name);
    return out;
}

// Gives one row per move, so a game with two moves appears twice.
QStringList moveRows(const QList<YourMove>& moves)
{
    QStringList out;
    for (const YourMove& move : moves)
        out.append(move.favorite.name + u": "_s + moveTitle(move.game, move.move));
    return out;
}

QStringList waitingRows(const QList<WaitingGame>& games)
{
    QStringList out;
    for (const WaitingGame& waiting : games)
        out.append(waiting.game.name + u": "_s + waitingDetail(waiting.count, waiting.favorite.name));
    return out;
}

TEST(GamesTabLists, BoardsWithGamesKeepStoredOrderAndCountAnOpenClub)
{
    const Boards boards;
    // The Pellary lists no games and is kept for its open club alone. The board without a record
    // and the one with only mail drop out.
    EXPECT_EQ(names(boardsWithGames(boards.favorites(), boards.lookup())),
        (QStringList { u"Night Owl"_s, u"The Pellary"_s }));
    // Without a lookup, no board counts as having games.
    EXPECT_TRUE(boardsWithGames(boards.favorites(), {}).isEmpty());
}

TEST(GamesTabLists, MovesAndWaitingGamesFollowTheRecordsAndTheFilter)
{
    const Boards boards;
    // The filter is applied to this list and not to all favorites, which is why the id of `bare`
    // matches nothing and falls back to all boards, just like an unknown id.
    const QList<Favorite> withGames = boardsWithGames(boards.favorites(), boards.lookup());
    struct Case {
        const char* name;
        std::optional<QUuid> filter;
        QStringList shown;
        QStringList moves;
        QStringList waiting;
        QString label;
        // Whether cards must say which board they belong to: true only while cards of several
        // boards can be mixed.
        bool cardsNameBoard;
    };
    // Rows follow the order of the boards, then of the games, then of the moves within a game.
    const QStringList owlMoves { u"Night Owl: Kestrune #7"_s, u"Night Owl: Duo #1"_s,
        u"Night Owl: Duo #2"_s };
    // The count is the games being played less those where it is your move: Kestrune has 3 - 1 = 2
    // and Chess 1 - 0 = 1. Duo has two moves and nothing playing, so it leaves no row, and neither
    // does the game that is only open to join.
    const QStringList owlWaiting { u"Kestrune: 2 games · Night Owl"_s, u"Chess: 1 game · Night Owl"_s };
    const Case cases[] = {
        { "all boards", std::nullopt, { u"Night Owl"_s, u"The Pellary"_s }, owlMoves, owlWaiting,
            u"All Boards"_s, true },
        { "one board", boards.owl.id, { u"Night Owl"_s }, owlMoves, owlWaiting, u"Night Owl"_s, false },
        { "the club alone", boards.pellary.id, { u"The Pellary"_s }, {}, {}, u"The Pellary"_s, false },
        // A filter on a board that lost its games is cleared rather than showing nothing.
        { "board without games", boards.bare.id, { u"Night Owl"_s, u"The Pellary"_s }, owlMoves, owlWaiting,
            u"All Boards"_s, true },
        { "forgotten board", QUuid::createUuid(), { u"Night Owl"_s, u"The Pellary"_s }, owlMoves, owlWaiting,
            u"All Boards"_s, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<Favorite> shown = shownBoards(withGames, c.filter);
        EXPECT_EQ(names(shown), c.shown);
        EXPECT_EQ(moveRows(yourMoves(shown, boards.lookup())), c.moves);
        EXPECT_EQ(waitingRows(waitingGames(shown, boards.lookup())), c.waiting);
        EXPECT_EQ(boardFilterLabel(withGames, c.filter), c.label);
        EXPECT_EQ(cardsNameBoard(withGames, c.filter), c.cardsNameBoard);
    }
}

TEST(GamesTabLists, AnUnreachableBoardLeavesWaitingButKeepsItsMoves)
{
    // Not const, because the records are changed below before the lists are built from them.
    Boards boards;
    // What the monitor stores for a board it cannot reach: every `playing` cleared.
    for (Game& reported : boards.records[boards.owl.id].games)
        reported.playing = 0;
    const QList<Favorite> shown = { boards.owl };
    // Moves come from yourMove, which is untouched: one in Kestrune and two in Duo. Waiting games
    // need a playing count above the moves, and none is left.
    EXPECT_EQ(moveRows(yourMoves(shown, boards.lookup())).size(), 3);
    EXPECT_TRUE(waitingGames(shown, boards.lookup()).isEmpty());
}

TEST(GamesTabLists, TheFilterMenuNeedsTwoBoardsAndListsAllBoardsFirst)
{
    const Favorite a = board(u"A"_s);
    const Favorite b = board(u"B"_s);
    EXPECT_FALSE(offersBoardFilter({}));
    EXPECT_FALSE(offersBoardFilter({ a }));
    EXPECT_TRUE(offersBoardFilter({ a, b }));
    // The first choice carries no id, which is the same nullopt that shownBoards takes as no
    // filter.
    EXPECT_EQ(boardFilterChoices({ a, b }),
        (QList<BoardChoice> { { std::nullopt, u"All Boards"_s }, { a.id, u"A"_s }, { b.id, u"B"_s } }));
    // With a single board there is nothing to tell apart, so cards leave out its name even when no
    // filter is set.
    EXPECT_FALSE(cardsNameBoard({ a }, std::nullopt));
}

TEST(GamesTabLists, SegmentTitleCountsTheMovesShown)
{
    // Zero moves leave out the count instead of showing "0 to move".
    EXPECT_EQ(yoursSegmentTitle(0), u"Your games"_s);
    EXPECT_EQ(yoursSegmentTitle(1), u"Your games · 1 to move"_s);
    EXPECT_EQ(yoursSegmentTitle(3), u"Your games · 3 to move"_s);
}

TEST(GameRowTexts, MoveRowDetailLaunchAndWaitingRow)
{
    const double now = 800000000;
    struct Case {
        std::optional<double> left; // seconds to the deadline
        QString detail;
    };
    // Units are rounded down, but never below one minute: 90 seconds and 30 seconds both read "1
    // min left". Hours run up to 47, and from 48 hours on days are used, 48 / 24 = 2. A deadline
    // in the past reads "time's up".
    const Case cases[] = {
        { std::nullopt, u"Round 2 · Night Owl"_s },
        { -5, u"Round 2 · time's up · Night Owl"_s },
        { 90, u"Round 2 · 1 min left · Night Owl"_s },
        { 30, u"Round 2 · 1 min left · Night Owl"_s },
        { 47 * 3600, u"Round 2 · 47 h left · Night Owl"_s },
        { 48 * 3600, u"Round 2 · 2 days left · Night Owl"_s },
    };
    for (const Case& c : cases) {
        Move move { .game = 7, .round = 2 };
        // Without a value the deadline stays unset, and the text then skips the time part
        // altogether.
        if (c.left)
            move.deadline = now + *c.left;
        EXPECT_EQ(moveDetail(move, u"Night Owl"_s, now), c.detail);
    }
    const Game kestrune = game(u"kestrune"_s, 1);
    EXPECT_EQ(moveTitle(kestrune, Move { .game = 7 }), u"Kestrune #7"_s);
    // A launch is the id in upper case plus the game number. A waiting row has no single game to
    // open, so its launch is the id alone.
    EXPECT_EQ(moveLaunch(kestrune, Move { .game = 7 }), u"KESTRUNE/7"_s);
    EXPECT_EQ(moveLaunch(game(u"chess"_s, 0), Move { .game = 12 }), u"CHESS/12"_s);
    EXPECT_EQ(waitingLaunch(kestrune), u"KESTRUNE"_s);
    EXPECT_EQ(waitingDetail(1, u"Owl"_s), u"1 game · Owl"_s);
    EXPECT_EQ(waitingDetail(2, u"Owl"_s), u"2 games · Owl"_s);
    EXPECT_EQ(doorGamesDetail(board(u"Owl"_s)), u"Owl · in the terminal"_s);
}

TEST(BoardPageFace, TileTitlesOnlineLineAndGamesFollowTheRecord)
{
    // Holds three people, two of whom are in the chat. The expected online line names all three
    // and counts the rest: 5 - 3 = 2 more.
    const QList<Person> two { { .name = u"Ann"_s, .place = u"main"_s },
        { .name = u"Bo"_s, .place = u"chat"_s }, { .name = u"Cy"_s, .place = u"chat"_s } };
    struct Case {
        const char* name;
        std::optional<Status> status;
        BoardPageFace face;
    };
    // A missing record gives no online line, whereas an empty one says that nobody else is on. For
    // the chat title a person in the chat outranks unread chat, so Bo, the first one there, is
    // shown instead of "new". Counts of zero leave the plain title. Offline replaces the online
    // line but keeps the mail count. The last flag tells whether the board has games, and an open
    // club is enough for that.
    const Case cases[] = {
        { "no record", std::nullopt, { std::nullopt, u"Mail"_s, u"Chat"_s, u"Forums"_s, false } },
        { "three mails, no messages", Status { .messages = 0, .mail = 3 },
            { OnlineLine { u"Nobody else on right now"_s, false }, u"Mail · 3"_s, u"Chat"_s, u"Forums"_s,
                false } },
        { "first in chat wins over news",
            Status { .messages = 2, .chat = 4, .onlineCount = 5, .online = two },
            { OnlineLine { u"5 online · Ann, Bo, Cy and 2 more"_s, true }, u"Mail"_s, u"Chat · Bo"_s,
                u"Forums · 2"_s, false } },
        { "news without anybody in chat", Status { .chat = 2 },
            { OnlineLine { u"Nobody else on right now"_s, false }, u"Mail"_s, u"Chat · new"_s, u"Forums"_s,
                false } },
        { "offline keeps the stored counts", Status { .mail = 1, .offline = true },
            { OnlineLine { u"Can't reach the board right now"_s, false }, u"Mail · 1"_s, u"Chat"_s,
                u"Forums"_s, false } },
        { "an open club is a game", Status { .clubOpen = true },
            { OnlineLine { u"Nobody else on right now"_s, false }, u"Mail"_s, u"Chat"_s, u"Forums"_s,
                true } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(boardPageFace(c.status), c.face);
    }
}

} // namespace
} // namespace tavren::home
