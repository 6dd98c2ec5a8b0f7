/*
 * Feeds JSON text through a parser and then through the function that turns a status reply into a
 * record, and compares the outcome with records built by hand. The tests go from the empty reply
 * through a full one to entries with missing keys and values of the wrong type. Together they fix
 * the tolerance of the reader: a bad part falls back to a default or disappears, while the rest of
 * the reply stays usable.
 */
#include "status/StatusReply.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace tavren::boardstatus {
namespace {

// Reports JSON that does not parse, since a typo in a test would otherwise turn into an empty
// object and pass for a reply without fields. The second argument is the name a board gets when
// its reply gives none.
Status fromReply(const char* json, const QString& boardName = QStringLiteral("Favourite Name"))
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return statusFromReply(document.object(), boardName);
}

TEST(StatusReply, OnlyOkGivesAnEmptyRecord)
{
    EXPECT_EQ(fromReply(R"({"ok":true})"), Status {});
}

TEST(StatusReply, ReadsEveryFieldIntoTheRecord)
{
    // Times become seconds since 2001-01-01T00:00:00Z, so a deadline of 00:01:00 on that day is
    // 60.0. The mail id 9007199254740993 is 2^53 + 1 and would lose its last digit on the way
    // through a double. Tints stay text here, and "#FFF" is kept as written.
    const Status s = fromReply(R"({"ok":true,
        "club":{"open":true,"playing":4}, "messages":3, "mail":2, "chat":5,
        "games":[{"id":"chess","name":"Chess","blurb":"b","tint":"#0E3A24","logos":{"wide":"ab"},
                  "yourMove":[{"game":7,"round":2,"deadline":"2001-01-01T00:01:00Z"}],"openSeats":1,"playing":6}],
        "board":{"name":"Hall","https":8443,"logos":{"square":"cd"},"tint":"#FFF"},
        "online":{"count":12,"people":[{"name":"ann","where":"chat"}]},
        "recentMail":[{"id":9007199254740993,"thread":4,"from":"bob","subject":"Hi","at":"2001-01-01T00:00:10Z","unread":true}],
        "chatRooms":[{"room":"lobby","topic":"t","people":["ann"],"last":{"from":"ann","text":"yo","at":"2001-01-01T00:00:20Z"},"unread":3}],
        "dms":[{"with":"carol","last":"bye","at":"2001-01-01T00:00:40Z","unread":1}],
        "avatars":{"ann":"cat"}})");
    Status expected;
    expected.clubOpen = true;
    expected.clubPlaying = 4;
    expected.messages = 3;
    expected.mail = 2;
    expected.chat = 5;
    // These lists fill the fields by position, so they depend on the order in which the structs
    // declare them.
    expected.games
        = { Game { "chess", "Chess", "b", "#0E3A24", { { "wide", "ab" } }, { Move { 7, 2, 60.0 } }, 1, 6 } };
    expected.board = Board { "Hall", 8443, { { "square", "cd" } }, QStringLiteral("#FFF") };
    expected.onlineCount = 12;
    expected.online = { Person { "ann", "chat" } };
    expected.recentMail = { MailItem { 9007199254740993, 4, "bob", "Hi", 10.0, true } };
    expected.chatRooms = { Room {
        "lobby", QStringLiteral("t"), { "ann" }, QStringLiteral("ann"), QStringLiteral("yo"), 20.0, 3 } };
    expected.dms = { DM { "carol", QStringLiteral("bye"), 40.0, 1 } };
    expected.avatars = StringMap { { "ann", "cat" } };
    EXPECT_EQ(s, expected);
}

TEST(StatusReply, EntriesWithoutTheirRequiredKeyAreSkippedAndTheRestTakeDefaults)
{
    // A game whose id is missing or is a number is dropped, and so is a mail with the id 4.5. The
    // game "dice" takes its id as its name, and a person without a place is "online". The count
    // stays 3 although one person is kept, because it is read and not counted.
    const Status s = fromReply(R"({"ok":true,
        "games":[{"name":"no id"},{"id":"dice"},{"id":5}],
        "online":{"count":3,"people":[{"where":"chat"},{"name":"ann"}]},
        "recentMail":[{"subject":"no id"},{"id":4.5},{"id":8}],
        "chatRooms":[{"topic":"no name"},{"room":"lobby","last":"not an object"}],
        "dms":[{"last":"no partner"},{"with":"bob"}],
        "board":{}})");
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_EQ(s.games.size(), 1);
    EXPECT_EQ(s.games[0], (Game { "dice", "dice", "", "#1C1C1E", {}, {}, 0, 0 }));
    EXPECT_EQ(s.onlineCount, 3);
    EXPECT_EQ(s.online, QList<Person> { (Person { "ann", "online" }) });
    EXPECT_EQ(s.recentMail, QList<MailItem> { (MailItem { 8, std::nullopt, "", "", std::nullopt, false }) });
    EXPECT_EQ(s.chatRooms, QList<Room> { (Room { "lobby", {}, {}, {}, {}, {}, 0 }) });
    EXPECT_EQ(s.dms, QList<DM> { (DM { "bob", {}, {}, 0 }) });
    // An empty board object still gives a board, under the favourite's name; a board of the wrong
    // type gives none, as a row of the next test shows.
    EXPECT_EQ(s.board, (Board { "Favourite Name", std::nullopt, {}, std::nullopt }));
}

TEST(StatusReply, WrongTypesCountAsAbsent)
{
    struct Case {
        const char* name;
        const char* json;
        std::function<bool(const Status&)> holds;
    };
    // One element of the wrong type voids its whole list or map: [{"id":"a"},3] leaves no games,
    // whereas an object that merely lacks its key is skipped alone. A move without a round counts
    // as round 1, and one without a game is dropped. A deadline with a fraction of a second is
    // lost, but its move stays.
    const Case cases[] = {
        { "count with a fraction", R"({"mail":2.5})", [](const Status& s) { return s.mail == 0; } },
        { "count as text", R"({"chat":"5"})", [](const Status& s) { return s.chat == 0; } },
        { "board not an object", R"({"board":"Hall"})", [](const Status& s) { return !s.board; } },
        { "array with a non-object", R"({"games":[{"id":"a"},3]})",
            [](const Status& s) { return s.games.isEmpty(); } },
        { "people with a non-string", R"({"chatRooms":[{"room":"r","people":["ann",1]}]})",
            [](const Status& s) { return s.chatRooms.size() == 1 && s.chatRooms[0].people.isEmpty(); } },
        { "logos with a number", R"({"games":[{"id":"a","logos":{"wide":"x","square":1}}]})",
            [](const Status& s) { return s.games.size() == 1 && s.games[0].logos.isEmpty(); } },
        { "avatars with a number", R"({"avatars":{"ann":"cat","bob":2}})",
            [](const Status& s) { return !s.avatars; } },
        { "move without round", R"({"games":[{"id":"a","yourMove":[{"game":1},{"round":2}]}]})",
            [](const Status& s) {
                return s.games[0].yourMove == QList<Move> { Move { 1, 1, {} } };
            } },
        { "fractional deadline",
            R"({"games":[{"id":"a","yourMove":[{"game":1,"deadline":"2026-03-01T17:45:00.250Z"}]}]})",
            [](const Status& s) { return !s.games[0].yourMove[0].deadline; } },
        { "club playing as bool", R"({"club":{"open":1,"playing":true}})",
            [](const Status& s) { return !s.clubOpen && s.clubPlaying == 0; } },
        { "https with a fraction", R"({"board":{"name":"Hall","https":443.5}})",
            [](const Status& s) { return s.board && !s.board->https; } },
    };
    for (const Case& c : cases) {
        const Status s = fromReply(c.json);
        EXPECT_TRUE(c.holds(s)) << c.name;
        // Wrong types do not mark the board as offline: it did answer.
        EXPECT_FALSE(s.offline) << c.name;
    }
}

} // namespace
} // namespace tavren::boardstatus
