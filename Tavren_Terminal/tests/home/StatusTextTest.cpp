/*
 * Pins the wording that turns status records into the short lines of the home window. The
 * functions under test work only on the values passed in, the current time included, so no
 * application or board is needed. Most tests walk a table of inputs and exact expected texts and
 * print a label for the row that fails. Where a result is optional, having nothing to say is
 * expected as no value, which differs from an empty string.
 */
#include "home/StatusText.h"

#include <gtest/gtest.h>

namespace tavren::home {
namespace {

using namespace Qt::Literals::StringLiterals;
using boardstatus::Game;
using boardstatus::Move;
using boardstatus::Person;
using boardstatus::Room;
using boardstatus::Status;

// Adds one move per number, in the order given; an empty list makes a game in which nobody is
// waiting for the user.
Game gameWithMoves(const QString& id, const QString& name, QList<qint64> numbers, qint64 playing = 0)
{
    Game game { .id = id, .name = name, .playing = playing };
    for (qint64 number : numbers)
        game.yourMove.append(Move { .game = number });
    return game;
}

TEST(StatusText, NamesSummaryNamesTwoAndCountsTheRest)
{
    EXPECT_EQ(namesSummary({}), u""_s);
    EXPECT_EQ(namesSummary({ u"Ann"_s }), u"Ann"_s);
    EXPECT_EQ(namesSummary({ u"Ann"_s, u"Bo"_s }), u"Ann and Bo"_s);
    // Two names at most are written out, so even a single third person is counted and not named.
    EXPECT_EQ(namesSummary({ u"a"_s, u"b"_s, u"c"_s }), u"a, b and 1 more"_s);
    EXPECT_EQ(namesSummary({ u"Ann"_s, u"Bo"_s, u"Cy"_s, u"Di"_s }), u"Ann, Bo and 2 more"_s);
}

TEST(StatusText, SummaryTextJoinsMovesClubAndChatOrSaysNothing)
{
    const Game one = gameWithMoves(u"kestrune"_s, u"Kestrune"_s, { 7 });
    const Game three = gameWithMoves(u"kestrune"_s, u"Kestrune"_s, { 1, 2, 3 });
    const Game chess = gameWithMoves(u"chess"_s, u"Chess"_s, { 9 });
    // The id "club" makes this the Club's own entry in the games list, here with nobody playing.
    const Game clubAtZero = gameWithMoves(u"club"_s, u"Club"_s, {}, 0);
    const Person annInChat { u"Ann"_s, u"chat"_s };
    const Person boOnline { u"Bo"_s, u"online"_s };
    const Person cyInChat { u"Cy"_s, u"chat"_s };

    struct Case {
        const char* name;
        std::optional<Status> status;
        std::optional<QString> expected;
    };
    // Parts come in a fixed order: moves game by game, then the Club, then people in Chat. One
    // move is given by its number, several by their count. Bo is online but not in Chat, so he is
    // left out of the last part. A listed Club game decides the Club count even at 0, which is why
    // clubPlaying 4 yields nothing there but "4 at the Club" when no such game is listed.
    const Case cases[] = {
        { "no status", std::nullopt, std::nullopt },
        { "nothing to say", Status {}, std::nullopt },
        { "one move", Status { .games = { one } }, u"Your move in Kestrune game #7"_s },
        { "three moves", Status { .games = { three } }, u"Your move in 3 Kestrune games"_s },
        { "everything, in order",
            Status { .clubPlaying = 2, .games = { one, chess }, .online = { annInChat, boOnline } },
            u"Your move in Kestrune game #7 · Your move in Chess game #9 · 2 at the Club · Ann is in Chat"_s },
        { "a listed club at 0 wins over clubPlaying", Status { .clubPlaying = 4, .games = { clubAtZero } },
            std::nullopt },
        { "clubPlaying without a listed club", Status { .clubPlaying = 4 }, u"4 at the Club"_s },
        { "an open club with nobody at it", Status { .clubOpen = true }, std::nullopt },
        { "two in chat", Status { .online = { annInChat, boOnline, cyInChat } },
            u"Ann and Cy are in Chat"_s },
    };
    for (const Case& each : cases)
        EXPECT_EQ(summaryText(each.status), each.expected) << each.name;
}

TEST(StatusText, StatusLinesGiveTheChipsInOrder)
{
    EXPECT_TRUE(statusLines(std::nullopt).isEmpty());
    EXPECT_TRUE(statusLines(Status {}).isEmpty());
    // Designated initialisers must follow the order of the struct's fields, so messages stands
    // before mail here although the mail chip comes first in the result.
    const Status all {
        .messages = 2, .mail = 4, .chat = 1, .games = { gameWithMoves(u"kestrune"_s, u"Kestrune"_s, { 1 }) }
    };
    // Only the chip for a waiting move carries true; the others are plain. Chat shows no number
    // although its count is 1.
    const QList<StatusChip> expected { { u"Your move"_s, true }, { u"4 mail"_s, false },
        { u"2 new"_s, false }, { u"Chat"_s, false } };
    EXPECT_EQ(statusLines(all), expected);
}

TEST(StatusText, OnlineTextNamesUpToThreeAndCountsTheRest)
{
    const auto people = [](QList<const char*> names) {
        QList<Person> list;
        for (const char* name : names)
            list.append({ QString::fromUtf8(name), u"online"_s });
        return list;
    };
    struct Case {
        Status status;
        QString expected;
    };
    // The first two rows show that being offline wins over any names and that zero has its own
    // sentence. With 5 online and four names, three are written and the rest is taken from
    // onlineCount, 5 - 3 = 2, not from the list, which would leave 1. With exactly three people,
    // two are named and one is counted.
    const Case cases[] = {
        { Status { .onlineCount = 5, .online = people({ "a", "b", "c", "d" }), .offline = true },
            u"Can't reach the board right now"_s },
        { Status { .onlineCount = 0 }, u"Nobody else on right now"_s },
        { Status { .onlineCount = 5, .online = people({ "a", "b", "c", "d" }) },
            u"5 online · a, b, c and 2 more"_s },
        { Status { .onlineCount = 2, .online = people({ "a", "b" }) }, u"2 online · a and b"_s },
        { Status { .onlineCount = 3, .online = people({ "a", "b", "c" }) }, u"3 online · a, b and 1 more"_s },
        // The board counts people it does not name: the count alone, with no dangling separator.
        { Status { .onlineCount = 4 }, u"4 online"_s },
    };
    // The rows have no name, so the expected text labels a failure.
    for (const Case& each : cases)
        EXPECT_EQ(onlineText(each.status), each.expected) << each.expected.toStdString();
}

TEST(StatusText, DeadlineTextAtTheEdges)
{
    // Any fixed moment will do, as only the distance to the deadline matters; whole seconds of
    // this size are exact in a double, so the edges are not blurred.
    const double now = 800000000;
    struct Case {
        double seconds;
        const char* expected;
    };
    // Units are rounded down, except that anything under a minute still reads as 1 min. Hours run
    // on to 47, since 172799 s is one second short of 48 h, and days start at 2.
    const Case cases[] = { { -5, "time's up" }, { 0, "time's up" }, { 30, "1 min left" },
        { 119, "1 min left" }, { 120, "2 min left" }, { 3599, "59 min left" }, { 3600, "1 h left" },
        { 172799, "47 h left" }, { 172800, "2 days left" }, { 10 * 86400, "10 days left" } };
    for (const Case& each : cases)
        EXPECT_EQ(deadlineText(now + each.seconds, now), QString::fromUtf8(each.expected)) << each.seconds;
    EXPECT_EQ(deadlineText(std::nullopt, now), std::nullopt);
}

TEST(StatusText, RoomAndChatLines)
{
    // People present win over the last message, which wins over the topic. A sender without text
    // does not count as a message, so the topic is shown.
    EXPECT_EQ(
        roomLine(Room { .people = { u"Ann"_s }, .lastFrom = u"Bo"_s, .lastText = u"hi"_s }), u"Ann here"_s);
    EXPECT_EQ(roomLine(Room { .topic = u"t"_s, .lastFrom = u"Bo"_s, .lastText = u"hi"_s }), u"Bo: hi"_s);
    EXPECT_EQ(roomLine(Room { .topic = u"Lobby talk"_s, .lastFrom = u"Bo"_s }), u"Lobby talk"_s);
    EXPECT_EQ(roomLine(Room {}), u""_s);

    EXPECT_EQ(chatLine(std::nullopt), u"Nobody in Chat"_s);
    EXPECT_EQ(chatLine(Status {}), u"Nobody in Chat"_s);
    // A waiting count is worded without its number, and the next case shows that a person in Chat
    // takes precedence over it.
    EXPECT_EQ(chatLine(Status { .chat = 3 }), u"New messages"_s);
    EXPECT_EQ(chatLine(Status { .chat = 3, .online = { { u"Ann"_s, u"chat"_s } } }), u"Ann is in Chat"_s);
}

} // namespace
} // namespace tavren::home
