/*
 * Feeds hand-made byte chunks to a ShareExchange and checks what it sends back and how it ends.
 * The exchange gets its request line up front, answers Telnet commands as they arrive, holds the
 * request until the board's ready marker is whole, then reads one marked reply line as the
 * outcome. Each exchange keeps state between calls to feed, so the order and the splits of the
 * chunks are part of what is tested. The tables cover Telnet answers, login prompts and replies;
 * the single tests cover the request text, stream end and the limits on held bytes.
 */
#include "share/ShareExchange.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace tavren {
namespace {

// Takes ints so that Telnet bytes can be written in decimal; the cast keeps the low eight bits, so
// 255 is stored as the byte 0xFF.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

const QByteArray line = "{\"action\":\"targets\"}\n";
const QByteArray ttypeAnswer = ShareExchange::terminalTypeAnswer();
// The last two bytes are the line end, which ReplyWaitsForItsLineEnd cuts off and feeds
// separately.
const QByteArray replyOk = "TAVREN-SHARE {\"ok\":true,\"rooms\":[{\"room\":\"lobby\"}]}\r\n";

// What each chunk made the exchange send.
QList<QByteArray> outputs(ShareExchange& exchange, const QList<QByteArray>& chunks)
{
    // One entry per chunk, empty when the exchange had nothing to send, so a test also sees when
    // an answer went out and not just its bytes.
    QList<QByteArray> sent;
    for (const QByteArray& chunk : chunks)
        sent.append(exchange.feed(chunk).output);
    return sent;
}

// The chunks and expected lists need the same length, because the test compares the whole list of
// outputs.
struct TelnetCase {
    const char* name;
    QList<QByteArray> chunks;
    QList<QByteArray> expected; // per chunk
};

// GoogleTest finds this overload through the parameter's namespace and prints the case name
// instead of a dump of the struct's bytes.
void PrintTo(const TelnetCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ShareTelnetAnswers : public testing::TestWithParam<TelnetCase> { };

TEST_P(ShareTelnetAnswers, AnswersEachCommandAsItCompletes)
{
    ShareExchange exchange(line);
    EXPECT_EQ(outputs(exchange, GetParam().chunks), GetParam().expected);
    // No chunk in the table holds the ready marker, so Telnet traffic alone must not release the
    // request.
    EXPECT_FALSE(exchange.sentRequest());
}

// Commands are three bytes: 255, a verb and an option. WILL (251) is refused with DONT (254), so
// 255 251 1 gives 255 254 1. DO (253) is accepted with WILL for option 24, the terminal type, and
// refused with WONT (252) for option 31. A subnegotiation runs from 255 250 to 255 240. In the
// last case, 255 253 31 arrives inside an open one and gets no answer, while the same bytes after
// the end do.
INSTANTIATE_TEST_SUITE_P(Table, ShareTelnetAnswers,
    testing::Values(TelnetCase { "WillEchoEachTime", { bytes({ 255, 251, 1 }), bytes({ 255, 251, 1 }) },
                        { bytes({ 255, 254, 1 }), bytes({ 255, 254, 1 }) } },
        TelnetCase { "DoTerminalTypeAndOthers", { bytes({ 255, 253, 24, 255, 253, 31, 255, 253, 24 }) },
            { bytes({ 255, 251, 24, 255, 252, 31, 255, 251, 24 }) } },
        TelnetCase { "WontAndDontNeedNoAnswer", { bytes({ 255, 252, 1, 255, 254, 3 }) }, { QByteArray() } },
        TelnetCase { "TerminalTypeSentOnce",
            { bytes({ 255, 250, 24, 1, 255, 240 }), bytes({ 255, 250, 24, 1, 255, 240 }) },
            { ttypeAnswer, QByteArray() } },
        TelnetCase { "CommandSplitAcrossChunks", { bytes({ 255 }), bytes({ 251 }), bytes({ 1 }) },
            { QByteArray(), QByteArray(), bytes({ 255, 254, 1 }) } },
        // Nothing inside an open subnegotiation is a command; what follows its end is answered.
        TelnetCase { "SubnegotiationHeldOpen",
            { bytes({ 255, 250, 24, 1 }), bytes({ 255, 253, 31 }), bytes({ 255, 240, 255, 253, 31 }) },
            { QByteArray(), QByteArray(), ttypeAnswer + bytes({ 255, 252, 31 }) } }),
    [](const testing::TestParamInfo<TelnetCase>& testCase) { return std::string(testCase.param.name); });

TEST(ShareExchange, RequestLineCarriesTheLoginOverTheCallersKeys)
{
    // The caller's object brings its own username and password, which the login given separately
    // must replace, while action and room pass through.
    const QByteArray sent = ShareExchange::requestLine(
        { { "action", "post" }, { "username", "mallory" }, { "password", "x" }, { "room", "lobby" } },
        "alice", "s3cret");
    // The request must be one line ended by a bare newline; fromJson below accepts that newline as
    // trailing white space.
    ASSERT_TRUE(sent.endsWith('\n'));
    EXPECT_FALSE(sent.contains('\r'));
    const QJsonObject object = QJsonDocument::fromJson(sent).object();
    EXPECT_EQ(object.value("username"), "alice");
    EXPECT_EQ(object.value("password"), "s3cret");
    EXPECT_EQ(object.value("action"), "post");
    EXPECT_EQ(object.value("room"), "lobby");
}

TEST(ShareExchange, SendsTheRequestOnceTheReadyMarkerIsWhole)
{
    ShareExchange exchange(line);
    // The marker is cut after "RE", so the exchange has to keep the tail of one chunk and join it
    // to the next before it can match.
    EXPECT_EQ(exchange.feed("Welcome to the board\r\nTAVREN-SHARE-RE").output, QByteArray());
    EXPECT_FALSE(exchange.sentRequest());
    EXPECT_EQ(exchange.feed("ADY\r\n").output, line);
    EXPECT_TRUE(exchange.sentRequest());
    EXPECT_EQ(exchange.feed("TAVREN-SHARE-READY\r\n").output, QByteArray()) << "the request goes out once";
}

TEST(ShareExchange, TelnetAnswersGoOutBeforeTheRequestOfTheSameChunk)
{
    ShareExchange exchange(line);
    // Both parts come back in one output: three bytes of Telnet answer, then the request. A prefix
    // or suffix check would not fix the order and the absence of other bytes as this equality
    // does.
    EXPECT_EQ(exchange.feed(bytes({ 255, 251, 1 }) + "TAVREN-SHARE-READY\r\n").output,
        bytes({ 255, 254, 1 }) + line);
}

// When unsupported is false, the case expects no outcome at all, not a different failure.
struct PromptCase {
    const char* name;
    QList<QByteArray> chunks;
    bool unsupported;
};

void PrintTo(const PromptCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ShareLoginPrompt : public testing::TestWithParam<PromptCase> { };

TEST_P(ShareLoginPrompt, MarksAnOldBoard)
{
    ShareExchange exchange(line);
    std::optional<ShareOutcome> outcome;
    // Feeding stops at the first outcome, so a later chunk cannot replace it.
    for (const QByteArray& chunk : GetParam().chunks)
        if (!outcome)
            outcome = exchange.feed(chunk).outcome;
    if (!GetParam().unsupported) {
        EXPECT_FALSE(outcome);
        return;
    }
    ASSERT_TRUE(outcome && outcome->failure);
    EXPECT_EQ(outcome->failure->kind, ShareFailure::Kind::unsupported);
    EXPECT_EQ(outcome->failure->description(),
        "This board's Tavren BBS is too old to take shares. Its sysop can update it.");
}

// A prompt seen before the ready marker marks the board as too old, even when it is split, as in
// "log" and "in:". The marker wins when both stand in the same chunk, and a prompt after it is
// plain text. Matching is case-sensitive: "LOGIN: Login:" holds no lower-case "login:".
INSTANTIATE_TEST_SUITE_P(Table, ShareLoginPrompt,
    testing::Values(PromptCase { "Login", { "Debian GNU/Linux\r\nboard login: " }, true },
        PromptCase { "EnterUsername", { "Welcome!\r\nEnter your user", "name: " }, true },
        PromptCase { "SplitLogin", { "log", "in:" }, true },
        PromptCase { "ReadyWinsInTheSameText", { "login: TAVREN-SHARE-READY\r\n" }, false },
        PromptCase { "PromptAfterReadyIsText", { "TAVREN-SHARE-READY\r\n", "login: " }, false },
        PromptCase { "OtherCase", { "LOGIN: Login:" }, false }),
    [](const testing::TestParamInfo<PromptCase>& testCase) { return std::string(testCase.param.name); });

// The failure is compared whole, both kind and text, and an empty optional stands for a successful
// reply.
struct ReplyCase {
    const char* name;
    QByteArray reply;
    std::optional<ShareFailure> failure; // none: success
};

void PrintTo(const ReplyCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class ShareReply : public testing::TestWithParam<ReplyCase> { };

TEST_P(ShareReply, EndsWithTheOutcome)
{
    ShareExchange exchange(line);
    // A reply only counts once the request is out, so each case first passes the ready marker.
    exchange.feed("TAVREN-SHARE-READY\r\n");
    const std::optional<ShareOutcome> outcome = exchange.feed(GetParam().reply).outcome;
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->failure, GetParam().failure);
    EXPECT_TRUE(exchange.isFinished());
}

using FailureKind = ShareFailure::Kind;

// Only a JSON true counts as success: the text "true" is a refusal, and a refusal without an error
// gets the general sentence. A marked line that does not parse says nothing about the share, so it
// is unreachable and not refused. Text ahead of the reply marker on the same line is skipped.
INSTANTIATE_TEST_SUITE_P(Table, ShareReply,
    testing::Values(ReplyCase { "Ok", replyOk, std::nullopt },
        ReplyCase { "LoginFailed", "TAVREN-SHARE {\"ok\":false,\"error\":\"login failed\"}\r\n",
            ShareFailure::of(FailureKind::refused, "login failed") },
        ReplyCase { "ReadOnly", "TAVREN-SHARE {\"ok\":false,\"error\":\"room is read-only\"}\r\n",
            ShareFailure::of(FailureKind::refused, "room is read-only") },
        ReplyCase { "NoError", "TAVREN-SHARE {\"ok\":false}\r\n",
            ShareFailure::of(FailureKind::refused, "The board refused the share.") },
        ReplyCase { "OkAsText", "TAVREN-SHARE {\"ok\":\"true\"}\r\n",
            ShareFailure::of(FailureKind::refused, "The board refused the share.") },
        ReplyCase { "NotJson", "TAVREN-SHARE {ok}\r\n", ShareFailure::of(FailureKind::unreachable) },
        ReplyCase { "TextBeforeTheMarker", "noise TAVREN-SHARE {\"ok\":true}\r\n", std::nullopt }),
    [](const testing::TestParamInfo<ReplyCase>& testCase) { return std::string(testCase.param.name); });

TEST(ShareExchange, FailureTexts)
{
    EXPECT_EQ(ShareFailure::of(FailureKind::unreachable).description(), "Couldn't reach the board.");
    // "login failed" is swapped for advice to the user; the other refusal below is shown in the
    // board's own words.
    EXPECT_EQ(ShareFailure::of(FailureKind::refused, "login failed").description(),
        "The board didn't accept your saved login. Open Tavren Terminal and log in again.");
    EXPECT_EQ(ShareFailure::of(FailureKind::refused, "room is read-only").description(), "room is read-only");
    // The file name holds "%1", which is also Qt's placeholder, and must come through unchanged.
    EXPECT_EQ(ShareFailure::notTakenText("a%1.png"), "The board didn't take a%1.png.");
    EXPECT_EQ(
        ShareFailure::noSavedLoginText("Dune"), "No saved login for Dune. Log in once in Tavren Terminal.");
}

TEST(ShareExchange, ReplyWaitsForItsLineEnd)
{
    ShareExchange exchange(line);
    exchange.feed("TAVREN-SHARE-READY\r\n");
    // Without the final "\r\n" the JSON is already complete, yet neither it nor the lone "\r" may
    // end the exchange; only "\n" does.
    const QByteArray reply = replyOk.chopped(2);
    EXPECT_FALSE(exchange.feed(reply).outcome);
    EXPECT_FALSE(exchange.feed("\r").outcome);
    const std::optional<ShareOutcome> outcome = exchange.feed("\n").outcome;
    ASSERT_TRUE(outcome && outcome->succeeded());
    EXPECT_EQ(outcome->reply.value("rooms").toArray().at(0).toObject().value("room"), "lobby");
}

// A reply marker in the banner is the board's text, not its reply.
TEST(ShareExchange, ReplyMarkerBeforeTheReadyMarkerIsIgnored)
{
    ShareExchange exchange(line);
    // Both markers arrive in one chunk, so the text ahead of the ready marker has to be dropped
    // within a single call to feed.
    exchange.feed("TAVREN-SHARE {\"ok\":false,\"error\":\"stale\"}\r\nTAVREN-SHARE-READY\r\n");
    ASSERT_TRUE(exchange.sentRequest());
    EXPECT_FALSE(exchange.isFinished());
    const std::optional<ShareOutcome> outcome = exchange.feed(replyOk).outcome;
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->succeeded());
}

// Four-byte UTF-8 characters begin with a byte of 240 or more; only Telnet commands are taken out.
TEST(ShareExchange, EmojiNamesArriveWhole)
{
    ShareExchange exchange(line);
    exchange.feed("TAVREN-SHARE-READY\r\n");
    const QByteArray reply
        = QString("TAVREN-SHARE {\"ok\":true,\"rooms\":[{\"room\":\"🎮 games\",\"topic\":\"ÿ 😀\"}]}\r\n")
              .toUtf8();
    // A Telnet command inside the reply is answered and taken out; an escaped 255 is a data byte.
    const qsizetype middle = reply.indexOf("games");
    const std::optional<ShareOutcome> outcome
        = exchange.feed(reply.left(middle) + bytes({ 255, 251, 1 }) + reply.mid(middle)).outcome;
    ASSERT_TRUE(outcome && outcome->succeeded());
    const QJsonObject room = outcome->reply.value("rooms").toArray().at(0).toObject();
    EXPECT_EQ(room.value("room").toString(), QString("🎮 games"));
    EXPECT_EQ(room.value("topic").toString(), QString("ÿ 😀"));
}

TEST(ShareExchange, EscapedByte255InTheReplyBecomesAReplacementCharacter)
{
    ShareExchange exchange(line);
    exchange.feed("TAVREN-SHARE-READY\r\n");
    // In Telnet a doubled 255 stands for one data byte 255. That byte is not valid UTF-8, so it
    // decodes to U+FFFD, and the rest of the reply must still parse.
    const std::optional<ShareOutcome> outcome
        = exchange.feed("TAVREN-SHARE {\"ok\":true,\"error\":\"a" + bytes({ 255, 255 }) + "b\"}\r\n").outcome;
    ASSERT_TRUE(outcome && outcome->succeeded());
    EXPECT_EQ(outcome->reply.value("error").toString(), QString("a\uFFFDb"));
}

// The ready marker decides what a closed connection means: without it the board does not know
// shares, after it the answer was lost.
TEST(ShareExchange, EndOfStreamBeforeAndAfterTheRequest)
{
    ShareExchange before(line);
    before.feed("banner");
    EXPECT_EQ(before.endOfStream().failure, ShareFailure::of(FailureKind::unsupported));
    ShareExchange after(line);
    after.feed("TAVREN-SHARE-READY\r\n");
    EXPECT_EQ(after.endOfStream().failure, ShareFailure::of(FailureKind::unreachable));
}

// What is kept does not grow with a banner that never ends, before or after the ready marker.
TEST(ShareExchange, EndlessTextKeepsOnlyATail)
{
    // Each repeat ends in an almost complete marker followed by a space, which tempts the exchange
    // to hold on to text. The chunk is 13 times 39, or 507 bytes, so each loop feeds about 2 MB.
    const QByteArray chunk = QByteArray("Welcome to the board! TAVREN-SHARE-REA ").repeated(13).left(512);
    ShareExchange exchange(line);
    // The maximum runs on through both loops, so the second check covers the time before and after
    // the marker.
    qsizetype most = 0;
    for (int n = 0; n < 4096; ++n) {
        exchange.feed(chunk);
        most = std::max(most, exchange.heldBytes());
    }
    EXPECT_LT(most, 64);
    // The marker has no line end here: the request goes out as soon as its last letter arrives.
    exchange.feed("TAVREN-SHARE-READY");
    ASSERT_TRUE(exchange.sentRequest());
    for (int n = 0; n < 4096; ++n) {
        exchange.feed(chunk);
        most = std::max(most, exchange.heldBytes());
    }
    EXPECT_LT(most, 64);
    EXPECT_FALSE(exchange.isFinished());
}

TEST(ShareExchange, ReplyBeyondTheBoundIsUnreachable)
{
    ShareExchange exchange(line);
    // The JSON string is left open and no line end follows, so only the size bound can end this
    // reply.
    exchange.feed("TAVREN-SHARE-READY\r\nTAVREN-SHARE {\"ok\":true,\"x\":\"");
    const QByteArray chunk(65536, 'x');
    std::optional<ShareOutcome> outcome;
    qsizetype fed = 0;
    // The second condition ends the loop if no outcome ever comes, so a broken bound fails the
    // test instead of hanging it.
    while (!outcome && fed <= 2 * ShareExchange::maxReplyBytes) {
        outcome = exchange.feed(chunk).outcome;
        fed += chunk.size();
    }
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->failure, ShareFailure::of(FailureKind::unreachable));
    // The outcome must come no later than the chunk that crosses the bound.
    EXPECT_LE(fed, ShareExchange::maxReplyBytes + chunk.size());
}

} // namespace
} // namespace tavren
