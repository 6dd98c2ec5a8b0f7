/*
 * Checks how a board status record is turned into JSON and back, and how strictly its fields are
 * read. One fully filled record is the common starting point: it is sent through the stored text,
 * spoilt in one place at a time to see whether decoding refuses it, and altered in single fields
 * to test equality. The last test calls the integer reader directly, with JSON literals at and
 * beyond the edges of the 64-bit range.
 */
#include "status/BoardStatus.h"
#include "status/JsonRead.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <functional>

namespace tavren::boardstatus {
namespace {

// QJsonDocument takes just an array or an object at the top level, so a bare value is wrapped
// first: "3" is parsed as "[3]" and element 0 is returned.
QJsonValue parsed(const char* json)
{
    return QJsonDocument::fromJson(QByteArray("[") + json + "]").array().at(0);
}

// A record with every field and every optional present, so that a round trip touches all of them.
Status fullRecord()
{
    Status s;
    s.messages = 4;
    s.mail = 2;
    s.chat = 7;
    s.clubOpen = true;
    s.clubPlaying = 3;
    // The second game has empty maps and no moves, and one move has no date, so empty and absent
    // parts make the round trip beside filled ones.
    s.games = { Game { "chess", "Chess", "Kings and pawns", "#0E3A24",
                    { { "square", "ab12" }, { "wide", "cd34" } },
                    { Move { 12, 3, 30.5 }, Move { 13, 1, std::nullopt } }, 2, 5 },
        Game { "dice", "Dice", "", "#1C1C1E", {}, {}, 0, 0 } };
    s.board = Board { "Tavren Hall", 2302, { { "wide", "00ff" } }, QStringLiteral("#80FF0000") };
    s.onlineCount = 9;
    s.online = { Person { "ann", "chat" }, Person { "bob", "online" } };
    // The first id is 2^53 + 1, which a double cannot hold. A detour through double would turn it
    // into 9007199254740992 and break the equality test.
    s.recentMail = { MailItem { 9007199254740993, 9007199254740990, "ann", "Hello", 1000.25, true },
        MailItem { 5, std::nullopt, "bob", "Re: hi", std::nullopt, false } };
    // The fractions of the dates in this record, such as .125 and .25, are exact in binary, so
    // they can be compared without a tolerance.
    s.chatRooms = { Room { "lobby", QStringLiteral("Welcome"), { "ann", "bob" }, QStringLiteral("ann"),
                        QStringLiteral("hi all"), 812345678.125, 3 },
        Room { "games", std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt, 0 } };
    s.dms = { DM { "carol", QStringLiteral("see you"), 812345679.0, 1 } };
    s.offline = true;
    s.avatars = StringMap { { "ann", "cat" }, { "bob", "owl" } };
    return s;
}

// Goes through compact text and a second parse, not merely through a QJsonObject, so that the
// writing and reading of numbers is tested too. The result is empty if decoding refuses the text.
std::optional<Status> roundTrip(const Status& status)
{
    const QByteArray text = QJsonDocument(status.toJson()).toJson(QJsonDocument::Compact);
    return Status::fromJson(QJsonDocument::fromJson(text).object());
}

TEST(BoardStatusRecord, YourMoveCountSumsTheMovesOfEveryGame)
{
    Status none;
    EXPECT_EQ(none.yourMoveCount(), 0);
    Status some;
    some.games = { Game { "a", "a", "", "", {}, { Move { 1, 1, {} }, Move { 2, 1, {} } }, 0, 0 },
        Game { "b", "b", "", "", {}, { Move { 3, 1, {} }, Move { 4, 1, {} }, Move { 5, 2, {} } }, 0, 0 } };
    // Two moves in the first game and three in the second make 5; the numbers inside a move play
    // no part.
    EXPECT_EQ(some.yourMoveCount(), 5);
}

TEST(BoardStatusRecord, EveryFieldSurvivesTheStoredFormExactly)
{
    const Status full = fullRecord();
    EXPECT_EQ(roundTrip(full), full);
    // The empty record covers the opposite case: optionals that are absent must come back absent,
    // not as false or as an empty map.
    EXPECT_EQ(roundTrip(Status {}), Status {});
}

TEST(BoardStatusRecord, StoredFormUsesTheFieldNamesAndKeepsDatesAsSecondsSince2001)
{
    Status s;
    // Half a minute after the start of 2001 in UTC, so the stored date must be the plain number
    // 30.
    const QDateTime thirtySeconds(QDate(2001, 1, 1), QTime(0, 0, 30), Qt::UTC);
    s.dms = { DM { "carol", std::nullopt, fromDateTime(thirtySeconds), 0 } };
    s.chatRooms = { Room {
        "lobby", std::nullopt, {}, QStringLiteral("ann"), QStringLiteral("hi"), std::nullopt, 0 } };
    s.online = { Person { "ann", "chat" } };
    const QByteArray text = QJsonDocument(s.toJson()).toJson(QJsonDocument::Compact);
    // QJsonObject writes its keys in alphabetical order, which fixes the text expected here. An
    // absent optional leaves out its key instead of writing null, while a count of 0 and an empty
    // list are still written.
    EXPECT_TRUE(text.contains(R"("dms":[{"at":30,"unread":0,"with":"carol"}])")) << text.constData();
    EXPECT_TRUE(text.contains(
        R"("chatRooms":[{"lastFrom":"ann","lastText":"hi","people":[],"room":"lobby","unread":0}])"))
        << text.constData();
    EXPECT_TRUE(text.contains(R"("online":[{"name":"ann","place":"chat"}])")) << text.constData();
    EXPECT_FALSE(text.contains("\"board\"") || text.contains("\"offline\"") || text.contains("\"avatars\""));
    EXPECT_EQ(toDateTime(30), thirtySeconds);
}

TEST(BoardStatusRecord, DecodingFailsOnAMissingRequiredFieldOrAWrongType)
{
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        bool decodes;
    };
    // The expected result is about the whole record: one bad field, even deep inside a list, must
    // make decoding return nothing instead of a partly filled status. A number written as 7.0
    // still counts as an integer, whereas 2.5 and 1e300 do not.
    const Case cases[] = {
        { "optionals left out",
            [](QJsonObject& o) { o.remove("board"), o.remove("offline"), o.remove("avatars"); }, true },
        { "no onlineCount", [](QJsonObject& o) { o.remove("onlineCount"); }, false },
        { "no games", [](QJsonObject& o) { o.remove("games"); }, false },
        { "count as text", [](QJsonObject& o) { o["mail"] = "2"; }, false },
        { "count with a fraction", [](QJsonObject& o) { o["mail"] = 2.5; }, false },
        { "count beyond 64 bits", [](QJsonObject& o) { o["chat"] = 1e300; }, false },
        { "whole-valued double count", [](QJsonObject& o) { o["chat"] = 7.0; }, true },
        { "offline as a number", [](QJsonObject& o) { o["offline"] = 1; }, false },
        { "avatar map with a number",
            [](QJsonObject& o) {
                o["avatars"] = QJsonObject { { "ann", 1 } };
            },
            false },
        { "game without tint",
            [](QJsonObject& o) {
                // Reading from a QJsonObject gives copies, so the changed game has to be put back
                // into the array, and the array into the record, for the change to take effect.
                QJsonArray games = o["games"].toArray();
                QJsonObject game = games[0].toObject();
                game.remove("tint");
                games[0] = game;
                o["games"] = games;
            },
            false },
        { "mail id as text",
            [](QJsonObject& o) {
                QJsonArray mail = o["recentMail"].toArray();
                QJsonObject first = mail[0].toObject();
                first["id"] = "9";
                mail[0] = first;
                o["recentMail"] = mail;
            },
            false },
        { "room date as text",
            [](QJsonObject& o) {
                QJsonArray rooms = o["chatRooms"].toArray();
                QJsonObject first = rooms[0].toObject();
                first["at"] = "2026-03-01T17:45:00Z";
                rooms[0] = first;
                o["chatRooms"] = rooms;
            },
            false },
    };
    for (const Case& c : cases) {
        // Built anew for every row, so that one row's damage does not reach the next.
        QJsonObject object = fullRecord().toJson();
        c.change(object);
        EXPECT_EQ(Status::fromJson(object).has_value(), c.decodes) << c.name;
    }
}

TEST(BoardStatusRecord, EqualityComparesEveryFieldAndTellsAbsentFromFalse)
{
    const Status a = fullRecord();
    Status b = a;
    EXPECT_EQ(a, b);
    b.dms[0].unread += 1;
    EXPECT_NE(a, b);

    // offline has three states: true, false and not reported. Comparing it as a plain bool would
    // make these two records equal.
    Status absent = a, isFalse = a;
    absent.offline.reset();
    isFalse.offline = false;
    EXPECT_NE(absent, isFalse);

    Status noDate = a;
    noDate.chatRooms[0].at.reset();
    EXPECT_NE(a, noDate);
    // A date missing from one room must stay missing after storage and not become 0, which would
    // be a real date.
    EXPECT_EQ(roundTrip(noDate), noDate);
}

TEST(BoardStatusJson, IntegersAreExactOrAbsent)
{
    struct Case {
        const char* json;
        std::optional<qint64> expected;
    };
    // Text, booleans and null are not converted to numbers. The lowest 64-bit value is written as
    // a subtraction because 9223372036854775808 does not fit a qint64 before the minus sign is
    // applied.
    const Case cases[] = {
        { "3", 3 },
        { "-3", -3 },
        { "3.0", 3 },
        { "3.5", std::nullopt },
        { "9007199254740993", 9007199254740993 }, // beyond a double's exact range, kept by the parser
        { "9223372036854775807", 9223372036854775807 },
        { "9223372036854775808", std::nullopt }, // one past the range: a double of 2^63
        { "-9223372036854775809", -9223372036854775807 - 1 }, // rounds to -2^63, which is in range
        { "1e300", std::nullopt },
        { "\"3\"", std::nullopt },
        { "true", std::nullopt },
        { "null", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(json::integer(parsed(c.json)), c.expected) << c.json;
}

} // namespace
} // namespace tavren::boardstatus
