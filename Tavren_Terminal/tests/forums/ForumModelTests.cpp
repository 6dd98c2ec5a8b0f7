/*
 * Checks how forum records are read from JSON and how message bodies become plain previews.
 * Messages, forums and conferences share one rule: a missing or mistyped required member rejects
 * the record, while a bad optional one counts as absent. The decoding time is passed in as a fixed
 * value, so the date a message falls back to can be compared exactly. The later tests cover the
 * text side: stripANSIEscapes for previews, ForumBodyReader for text with colour positions, and
 * forumIdNumber for ids.
 */
#include "forums/ForumBodyReader.h"
#include "forums/ForumModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Handed to fromJson as the time of decoding; a message without a readable date takes it as its
// own.
const QDateTime decodedAt(QDate(2026, 5, 6), QTime(7, 8, 9), QTimeZone::utc());

// An ASSERT cannot be used in a function that returns a value, so a failed decode is recorded and
// the test goes on with an empty message.
ForumMessage decode(const QJsonObject& object)
{
    std::optional<ForumMessage> message = ForumMessage::fromJson(object, decodedAt);
    EXPECT_TRUE(message);
    return message.value_or(ForumMessage {});
}

QJsonObject minimalMessage()
{
    return { { "id", "7" }, { "forumId", "f1" }, { "subject", "Hello" } };
}

TEST(ForumModel, AMessageWithOnlyItsRequiredMembersTakesEveryDefault)
{
    const ForumMessage message = decode(minimalMessage());
    EXPECT_EQ(message.authorName, "unknown");
    EXPECT_EQ(message.authorOrigin, std::nullopt);
    EXPECT_EQ(message.to, "All");
    EXPECT_EQ(message.date, decodedAt);
    EXPECT_EQ(message.parentId, std::nullopt);
    EXPECT_EQ(message.body, std::nullopt);
    EXPECT_EQ(message.preview, std::nullopt);
    EXPECT_EQ(message.replyCount, std::nullopt);
    EXPECT_FALSE(message.isOwn || message.isBlocked || message.isUnread);
}

// No value is converted: the text "4" is not a count, 1 is not a flag, a bare name is not an
// author object, and 2.5 is not a whole number, so unread stays 0.
TEST(ForumModel, RequiredMembersMustBeTextAndMistypedOptionalOnesCountAsAbsent)
{
    for (const char* member : { "id", "forumId", "subject" }) {
        QJsonObject missing = minimalMessage();
        missing.remove(member);
        EXPECT_FALSE(ForumMessage::fromJson(missing, decodedAt)) << member;
        QJsonObject number = minimalMessage();
        number[member] = 7;
        EXPECT_FALSE(ForumMessage::fromJson(number, decodedAt)) << member;
    }
    QJsonObject mistyped = minimalMessage();
    mistyped["replyCount"] = "4";
    mistyped["isOwn"] = 1;
    mistyped["author"] = "bob";
    mistyped["unread"] = 2.5;
    const ForumMessage message = decode(mistyped);
    EXPECT_EQ(message.replyCount, std::nullopt);
    EXPECT_FALSE(message.isOwn);
    EXPECT_EQ(message.authorName, "unknown");
    EXPECT_EQ(message.unread, 0);
}

// The two dates fail differently: an unreadable date falls back to the decoding time, while
// lastReplyAt stays empty.
TEST(ForumModel, DatesAreWholeSecondInternetTimesAndAFractionIsNoDate)
{
    QJsonObject object = minimalMessage();
    object["date"] = "2026-03-01T10:00:00.250Z";
    object["lastReplyAt"] = "2026-03-01T10:00:00.250Z";
    ForumMessage message = decode(object);
    EXPECT_EQ(message.date, decodedAt);
    EXPECT_EQ(message.lastReplyAt, std::nullopt);

    // 12:00 at an offset of +02:00 is the same moment as 10:00 UTC, which is what the comparison
    // below expects.
    object["date"] = "2026-03-01T12:00:00+02:00";
    object["lastReplyAt"] = "2026-03-01T10:30:00Z";
    message = decode(object);
    EXPECT_EQ(message.date, QDateTime(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc()));
    EXPECT_EQ(message.lastReplyAt, QDateTime(QDate(2026, 3, 1), QTime(10, 30), QTimeZone::utc()));

    // A number is not taken as a timestamp, and a space in place of the "T" is refused.
    EXPECT_EQ(parseForumDate(QJsonValue(12)), std::nullopt);
    EXPECT_EQ(parseForumDate(QJsonValue("2026-03-01 10:00:00Z")), std::nullopt);
}

// When readOnly is given it stands as it is; when absent it is the opposite of canPost. The two
// may therefore disagree: readOnly false alone gives a forum that is neither read-only nor open to
// posts.
TEST(ForumModel, AForumIsReadOnlyUnlessItSaysItCanBePostedTo)
{
    struct Case {
        QJsonObject members;
        bool canPost;
        bool readOnly;
    };
    const Case cases[] = {
        { {}, false, true },
        { { { "canPost", false } }, false, true },
        { { { "canPost", true } }, true, false },
        { { { "readOnly", false } }, false, false },
        { { { "canPost", true }, { "readOnly", true } }, true, true },
        { { { "canPost", "yes" } }, false, true },
    };
    for (const Case& c : cases) {
        QJsonObject object = c.members;
        object["id"] = "f1";
        object["name"] = "Lobby";
        std::optional<ForumNode> forum = ForumNode::fromJson(object);
        ASSERT_TRUE(forum);
        EXPECT_EQ(forum->canPost, c.canPost) << QJsonDocument(object).toJson().toStdString();
        EXPECT_EQ(forum->readOnly, c.readOnly) << QJsonDocument(object).toJson().toStdString();
    }
}

// An unreadable entry is skipped and does not spoil the list: "b" lacks a name and the third entry
// is no object, so "a" and "c" remain in order. A conference without a name is itself refused.
TEST(ForumModel, AConferenceKeepsTheForumsThatReadInTheirOrder)
{
    const QJsonArray forums { QJsonObject { { "id", "a" }, { "name", "A" } }, QJsonObject { { "id", "b" } },
        "not an object", QJsonObject { { "id", "c" }, { "name", "C" } } };
    std::optional<ForumConferenceNode> conference
        = ForumConferenceNode::fromJson({ { "id", "c1" }, { "name", "General" }, { "forums", forums } });
    ASSERT_TRUE(conference);
    ASSERT_EQ(conference->forums.size(), 2);
    EXPECT_EQ(conference->forums[0].id, "a");
    EXPECT_EQ(conference->forums[1].id, "c");

    conference = ForumConferenceNode::fromJson({ { "id", "c1" }, { "name", "General" }, { "forums", "x" } });
    ASSERT_TRUE(conference);
    EXPECT_TRUE(conference->forums.isEmpty());
    EXPECT_FALSE(ForumConferenceNode::fromJson({ { "id", "c1" } }));
}

TEST(ForumModel, RecordsDifferingInOneFlagAreNotEqual)
{
    ForumMessage a = decode(minimalMessage());
    ForumMessage b = a;
    EXPECT_EQ(a, b);
    b.isUnread = true;
    EXPECT_NE(a, b);
}

// Building the preview removes the sequences before trimming, so the spaces before and after
// "Second line" go even though colour codes stand among them.
TEST(ForumModel, AMissingPreviewIsBuiltFromTheBodyAndAGivenOneIsKept)
{
    QJsonObject object = minimalMessage();
    object["body"] = "\x1b[1;31mFirst line\x1b[0m\r\n  \x1b[32mSecond\x1b[0m line  \r\n";
    EXPECT_EQ(decode(object).preview, "First line\nSecond line");
    object["preview"] = "The board's own";
    EXPECT_EQ(decode(object).preview, "The board's own");
}

// Quoted and blank lines are passed over and do not use up the three lines. If nothing remains,
// the result is no value, not an empty string.
TEST(ForumModel, PreviewKeepsThreeTextLinesOf240Characters)
{
    struct Case {
        std::optional<QString> body;
        std::optional<QString> preview;
    };
    const QString long300 = QString(300, u'x');
    // Each "e" with a combining acute accent is one character of two code units.
    QString accented;
    // The 250 pairs take 500 code units. The limit of 240 counts characters, so 480 units must
    // remain; a cut by code units would keep just 120 letters.
    for (int i = 0; i < 250; ++i)
        accented += QStringLiteral("e\u0301");
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { "", std::nullopt },
        { "> quoted\n\n>> more\n   \n", std::nullopt },
        { "one\ntwo\nthree\nfour\nfive", "one\ntwo\nthree" },
        { "> they said\nI answer\n\tindented\t", "I answer\nindented" },
        { long300, QString(240, u'x') },
        { accented, accented.left(480) },
        // Sequences that are no colour are taken out too, and nothing of them stays visible.
        { "\x1b[2J\x1b[1;1HTop\x1b[5A", "Top" },
        { "\x1b(BPlain\x1b]8;;http://x\x07link\x1b]8;;\x07", "Plainlink" },
        { "line\u2028next\u0085third", "line\nnext\nthird" },
        { "unfinished \x1b[3", "unfinished" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(stripANSIEscapes(c.body), c.preview) << c.body.value_or("<none>").toStdString();
}

// The first bell is text and stays, while the second ends the title-like sequence and goes with
// it. The unfinished sequence at the end is dropped.
TEST(ForumBodyReader, GivesPrintedTextControlsAndColoursAndDropsEverythingElse)
{
    const ForumBody body
        = ForumBodyReader::read("\x1b[1;33mHi\x07\x1b[m there\x1b[6n\x1b]777;open;x\x07!\x1b[");
    EXPECT_EQ(body.text, U"Hi\a there!");
    // Positions count characters of the cleaned text: "Hi" and the bell make 3, where the second
    // change sits. Its empty code list reads as 0.
    const std::vector<ForumBody::ColourChange> colours { { 0, { 1, 33 } }, { 3, { 0 } } };
    EXPECT_EQ(body.colours, colours);
}

// A sign is allowed, but a trailing space is not. The largest 64-bit value still fits, and one
// more gives 0, so a result of 0 does not tell an unreadable id from a real zero.
TEST(ForumIds, ReadAsSignedDecimalNumbersWithAnythingElseZero)
{
    const std::pair<const char*, qint64> cases[]
        = { { "12", 12 }, { "+30", 30 }, { "-4", -4 }, { "x7", 0 }, { "", 0 }, { "+", 0 }, { "7 ", 0 },
              { "9223372036854775807", 9223372036854775807 }, { "9223372036854775808", 0 } };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(forumIdNumber(text), number) << text;
}

} // namespace
} // namespace tavren
