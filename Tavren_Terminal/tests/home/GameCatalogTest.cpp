/*
 * Checks how a game in a board's status record becomes an entry to show: texts, badge, flags,
 * accent and buttons. Table rows pair a Game with an Expected, and expectEntry compares the plain
 * fields directly. Buttons and play are callbacks, so it runs them against recording board actions
 * and compares what was written down. The last test covers the list built from a whole Status,
 * including the club that may be added to it. The same fixed time goes into each call, so deadline
 * texts do not depend on the clock.
 */
#include "home/GameCatalog.h"

#include "home/HomeFaces.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Status;

// Board actions that write down what they were asked to do.
struct RecordingGameActions {
    QStringList calls;
    // The lambdas capture this, so the recorder must stay alive and in place while the returned
    // actions are in use. Only game and club are recorded; a button that used another action would
    // leave nothing in calls.
    BoardActions actions()
    {
        BoardActions result;
        result.game = [this](const Favorite& favorite, const QString& launch) {
            calls.append(favorite.name + u" game "_s + launch);
        };
        result.club = [this](const Favorite& favorite) { calls.append(favorite.name + u" club"_s); };
        return result;
    }
};

// Deadlines in the table are offsets from this in seconds: now + 90 * 60 lies 90 minutes ahead and
// reads "1 h left", since hours are rounded down.
const double now = 800000000;

// The table fills this by position, so a new or moved field shifts the values in its rows.
struct Expected {
    QString headline;
    QString detail;
    std::optional<QString> badge;
    bool yourMove = false;
    bool lively = false;
    QStringList buttons; // title = what it ran
    QString play;
};

void expectEntry(const GameCatalog::Entry& entry, const Expected& expected, const char* name)
{
    // All rows run in one loop, so the row's name is what tells a failure apart.
    SCOPED_TRACE(name);
    const Favorite board { .name = u"B"_s };
    EXPECT_EQ(entry.headline, expected.headline);
    EXPECT_EQ(entry.detail, expected.detail);
    EXPECT_EQ(entry.badge, expected.badge);
    EXPECT_EQ(entry.yourMove, expected.yourMove);
    EXPECT_EQ(entry.lively, expected.lively);
    QStringList buttons;
    for (const GameCatalog::Action& button : entry.buttons) {
        // A fresh recorder for each button keeps one button's calls out of the next one's text.
        // The join would also expose a button that ran two actions.
        RecordingGameActions recorder;
        button.action(board, recorder.actions());
        buttons.append(button.title + u" = "_s + recorder.calls.join(u", "_s));
    }
    EXPECT_EQ(buttons, expected.buttons);
    RecordingGameActions recorder;
    entry.play(board, recorder.actions());
    // Comparing with a list of one fails as well when play does nothing or acts twice.
    EXPECT_EQ(recorder.calls, QStringList { expected.play });
}

// openSeats drives the open games text and the Join button, which is absent at 0; playing drives
// the lively flag.
Game kestrune(QList<Move> moves, qint64 openSeats, qint64 playing = 0)
{
    return Game { .id = u"kestrune"_s,
        .name = u"Kestrune"_s,
        .yourMove = moves,
        .openSeats = openSeats,
        .playing = playing };
}

TEST(GameCatalog, EntriesForEachKindOfGame)
{
    struct Case {
        const char* name;
        Game game;
        Expected expected;
    };
    // A move outranks playing in a kestrune headline: one move with two playing still reads "Your
    // move · #4", though the entry is lively. A generic game with a move sets yourMove but keeps
    // "2 playing" and gets no badge. Ids are matched with their case, so "Kestrune" becomes a
    // generic entry whose two open seats are ignored, although its launch text is the same
    // upper-case KESTRUNE.
    const Case cases[] = {
        { "kestrune, idle", kestrune({}, 1),
            { u"Conquer the ancient world"_s, u"1 open game"_s, std::nullopt, false, false,
                { u"Play = B game KESTRUNE"_s, u"New = B game KESTRUNE/NEW"_s,
                    u"Join · 1 = B game KESTRUNE"_s },
                u"B game KESTRUNE"_s } },
        { "kestrune, two moves",
            kestrune({ Move { .game = 12, .deadline = now + 90 * 60 }, Move { .game = 3 } }, 3),
            { u"Your move · 2 games"_s, u"1 h left · 3 open games"_s, u"Your move"_s, true, false,
                { u"Play game #12 = B game KESTRUNE/12"_s, u"New = B game KESTRUNE/NEW"_s,
                    u"Join · 3 = B game KESTRUNE"_s },
                u"B game KESTRUNE/12"_s } },
        { "kestrune, one move without deadline", kestrune({ Move { .game = 4 } }, 0, 2),
            { u"Your move · #4"_s, u""_s, u"Your move"_s, true, true,
                { u"Play game #4 = B game KESTRUNE/4"_s, u"New = B game KESTRUNE/NEW"_s },
                u"B game KESTRUNE/4"_s } },
        { "kestrune, one playing", kestrune({}, 0, 1),
            { u"Playing 1 game"_s, u""_s, std::nullopt, false, true,
                { u"Play = B game KESTRUNE"_s, u"New = B game KESTRUNE/NEW"_s }, u"B game KESTRUNE"_s } },
        { "kestrune, five playing", kestrune({}, 0, 5),
            { u"Playing 5 games"_s, u""_s, std::nullopt, false, true,
                { u"Play = B game KESTRUNE"_s, u"New = B game KESTRUNE/NEW"_s }, u"B game KESTRUNE"_s } },
        { "club, empty", Game { .id = u"club"_s, .name = u"Club"_s },
            { u"Tables open"_s, u"Hearts and Spades"_s, std::nullopt, false, false,
                { u"Take a seat = B club"_s }, u"B club"_s } },
        { "club, three playing", Game { .id = u"club"_s, .name = u"Club"_s, .playing = 3 },
            { u"3 playing"_s, u"Hearts and Spades"_s, u"3 playing"_s, false, true,
                { u"Take a seat = B club"_s }, u"B club"_s } },
        { "generic", Game { .id = u"chess"_s, .name = u"Chess"_s },
            { u"Chess"_s, u""_s, std::nullopt, false, false, { u"Play = B game CHESS"_s },
                u"B game CHESS"_s } },
        { "generic, two playing, a move",
            Game { .id = u"chess"_s, .name = u"Chess"_s, .yourMove = { Move {} }, .playing = 2 },
            { u"2 playing"_s, u""_s, std::nullopt, true, true, { u"Play = B game CHESS"_s },
                u"B game CHESS"_s } },
        { "ids are exact: Kestrune", Game { .id = u"Kestrune"_s, .name = u"K"_s, .openSeats = 2 },
            { u"K"_s, u""_s, std::nullopt, false, false, { u"Play = B game KESTRUNE"_s },
                u"B game KESTRUNE"_s } },
        { "ids are exact: CLUB", Game { .id = u"CLUB"_s, .name = u"C"_s },
            { u"C"_s, u""_s, std::nullopt, false, false, { u"Play = B game CLUB"_s }, u"B game CLUB"_s } },
    };
    for (const Case& each : cases)
        expectEntry(GameCatalog::entry(each.game, now), each.expected, each.name);
}

TEST(GameCatalog, AccentsFollowTheKind)
{
    // The accent hangs on the id, as the club and chess games here carry nothing else. QColor
    // compares its stored components exactly, so the expected club colour is built from floats
    // rather than from rounded bytes.
    EXPECT_EQ(GameCatalog::entry(kestrune({}, 0), now).accent, home::gold);
    EXPECT_EQ(
        GameCatalog::entry(Game { .id = u"club"_s }, now).accent, QColor::fromRgbF(0.18f, 0.62f, 0.36f));
    EXPECT_EQ(GameCatalog::entry(Game { .id = u"chess"_s }, now).accent, std::nullopt);
}

TEST(GameCatalog, AddsItsOwnClubLastOnlyWhenTheBoardListsNone)
{
    const Game chess { .id = u"chess"_s, .name = u"Chess"_s };
    const Game club { .id = u"club"_s, .name = u"Board Club"_s, .playing = 1 };
    // Returns names despite its own name: a club listed by the board and the added one share the
    // id "club", and only their names differ.
    const auto ids = [](const QList<GameCatalog::Entry>& entries) {
        QStringList names;
        for (const GameCatalog::Entry& entry : entries)
            names.append(entry.game.name);
        return names;
    };
    EXPECT_EQ(ids(GameCatalog::entries(Status {}, now)), QStringList {});
    EXPECT_EQ(ids(GameCatalog::entries(Status { .clubOpen = false, .games = { chess } }, now)),
        QStringList { u"Chess"_s });
    // A listed club keeps its place at the front and suppresses the added one. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(ids(GameCatalog::entries(Status { .clubOpen = true, .games = { club, chess } }, now)),
        (QStringList { u"Board Club"_s, u"Chess"_s }));
    // clubOpen only governs the added club; a club that the board lists itself stays even when the
    // flag is false.
    EXPECT_EQ(ids(GameCatalog::entries(Status { .clubOpen = false, .games = { club } }, now)),
        QStringList { u"Board Club"_s });

    const QList<GameCatalog::Entry> added
        = GameCatalog::entries(Status { .clubOpen = true, .clubPlaying = 3, .games = { chess } }, now);
    // Stops the test here on a wrong size, because last() must not be called on an empty list.
    ASSERT_EQ(added.size(), 2);
    // The added club takes its playing count from clubPlaying, and the headline and badge below
    // are derived from that 3.
    EXPECT_EQ(added.last().game,
        (Game { .id = u"club"_s,
            .name = u"The Pellary Club"_s,
            .blurb = u"Hearts and Spades with other callers."_s,
            .tint = u"#0E3A24"_s,
            .playing = 3 }));
    EXPECT_EQ(added.last().headline, u"3 playing"_s);
    EXPECT_EQ(added.last().badge, u"3 playing"_s);
}

} // namespace
} // namespace tavren
