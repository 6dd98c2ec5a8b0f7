/*
 * Plays the status exchange between a probe and a fake board and checks the one result that comes
 * out, along with the side effects on notifications, avatar and log. Some tests set a reply on the
 * board and let it answer by itself; the others connect first and then feed chunks straight into
 * the probe's client, which gives them control over where the data is split. The order is always
 * marker, request, reply: a probe that has not seen the ready marker has not sent its login.
 * Results are collected through a callback, time passes through a manual clock, and a recorder
 * stands in for the services the probe calls.
 */
#include "StatusTestSupport.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "status/StatusProbe.h"

#include "FakeBoard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTemporaryDir>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using Kind = StatusProbe::Result::Kind;
using test::RecordingServices;

constexpr std::uint8_t TTYPE = 24;

class StatusProbeTest : public testing::Test {
public: // the table rows below drive the fixture
    void SetUp() override { ASSERT_TRUE(board.listen()); }

    // Replaces the probe of an earlier round, so a test can run several in turn. The password
    // contains quotes, which makes the request line depend on correct JSON escaping.
    StatusProbe& startProbe(const Favorite& favorite)
    {
        probe = std::make_unique<StatusProbe>(
            favorite, "ann", "pass \"word\"", [this](const StatusProbe::Result& r) { results.push_back(r); },
            recorder->services(recorder));
        // Has to come before start(), so that the time limit is set on the manual clock and not in
        // real time.
        probe->setScheduler(clock);
        probe->start();
        return *probe;
    }

    // Starts a probe of the fake board and waits until both ends are up.
    FakeBoardSession* connectProbe()
    {
        // These tests leave the board's reply unset, so what the probe reads is what the test
        // feeds it. On a timeout the session may be null, so callers that use it check it first.
        startProbe(test::tavrenBoard(board.host(), board.port()));
        const bool up
            = FakeBoard::waitUntil([&] { return board.lastSession() && probe->client().isConnected(); });
        EXPECT_TRUE(up);
        return board.lastSession();
    }

    // Hands a chunk to the probe exactly as its connection delivers one, then lets the queued steps run.
    void feed(const QByteArray& chunk)
    {
        probe->client().processIncoming(chunk);
        settle();
    }

    static void settle()
    {
        // Always takes the full 20 ms, as the condition is never true. Work that the probe has
        // queued gets its turn in that time, and so does a second result that should not come.
        FakeBoard::waitUntil([] { return false; }, 20ms);
    }

    bool waitForResult()
    {
        // False means that no result came in time; callers assert on it before they touch
        // results[0].
        return FakeBoard::waitUntil([&] { return !results.empty(); });
    }

    static QJsonObject requestOf(FakeBoardSession* session)
    {
        FakeBoard::waitUntil([&] { return session->statusRequest().has_value(); });
        // If no request arrived, the empty text parses to an empty object, and the caller's
        // comparison fails instead of an empty optional being read.
        return QJsonDocument::fromJson(session->statusRequest().value_or("")).object();
    }

    // Every timer set so far falls due.
    void timeRunsOut() { clock.advance(StatusProbe::timeLimit); }

    FakeBoard board;
    ManualScheduler clock;
    std::shared_ptr<RecordingServices> recorder = std::make_shared<RecordingServices>();
    std::unique_ptr<StatusProbe> probe;
    std::vector<StatusProbe::Result> results;
};

TEST_F(StatusProbeTest, AsksTheBoardAndBuildsTheRecordFromItsReply)
{
    board.statusReply = R"({"ok":true,"mail":3,"chat":1,"board":{"https":8443},"online":{"count":2}})";
    startProbe(test::tavrenBoard(board.host(), board.port()));
    ASSERT_TRUE(waitForResult());
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].kind, Kind::status);
    EXPECT_EQ(results[0].status->mail, 3);
    EXPECT_EQ(results[0].status->onlineCount, 2);
    // The reply names only the port, so the board's name is taken from the favourite.
    EXPECT_EQ(results[0].status->board, (boardstatus::Board { "Tavren Hall", 8443, {}, std::nullopt }));

    FakeBoardSession* session = board.lastSession();
    EXPECT_EQ(session->terminalTypes(), QList<QByteArray> { "TAVREN-STATUS" });
    // The exact bytes matter: compact JSON with its keys in alphabetical order, the quotes
    // escaped, and one line feed at the end.
    EXPECT_EQ(session->receivedData(),
        R"({"password":"pass \"word\"","username":"ann"})"
        "\n");
    // The probe has closed its side by the time the result is out, whereas the board only learns
    // of it later and has to be waited for.
    EXPECT_FALSE(probe->client().isConnected());
    EXPECT_TRUE(FakeBoard::waitUntil([&] { return !session->isOpen(); })) << "the probe hangs up";
    // One budget, of 8 seconds.
    ASSERT_EQ(clock.pendingCount(), 1u);
    // At 7999 ms the one timer is still pending and at 8000 ms it fires. It is the only one, so
    // connecting, asking and reading share a single limit and do not get one each.
    clock.advance(8000ms - 1ms);
    EXPECT_EQ(clock.pendingCount(), 1u);
    clock.advance(1ms);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(StatusProbeTest, TheRequestCarriesAvatarCursorAndPushRegistrationWhenKnown)
{
    recorder->avatar = "owl";
    recorder->push = StatusNotifications::PushRegistration { "h-1", "k-1" };
    const Favorite favorite = test::tavrenBoard(board.host(), board.port());
    // This is 2^53 + 1, which a double cannot hold: it would become 9007199254740992. The cursor
    // must therefore stay an integer all the way, and the check of the raw text below proves that
    // its last digit survives.
    recorder->lastSeen[favorite.id] = 9007199254740993;
    board.statusReply = R"({"ok":true})";
    startProbe(favorite);
    ASSERT_TRUE(waitForResult());
    const QByteArray line = board.lastSession()->receivedData();
    EXPECT_EQ(line.count('\n'), 1) << "one line, sent once";
    EXPECT_TRUE(line.contains(R"("notifyAfter":9007199254740993)")) << line.constData();
    // Compares the whole object, so a key too many fails just as a missing one does.
    EXPECT_EQ(QJsonDocument::fromJson(line).object(),
        (QJsonObject { { "username", "ann" }, { "password", "pass \"word\"" }, { "avatar", "owl" },
            { "notifyAfter", qint64(9007199254740993) },
            { "push", QJsonObject { { "handle", "h-1" }, { "key", "k-1" } } } }));
}

TEST_F(StatusProbeTest, AReadyMarkerSplitOverChunksSendsTheRequestOnce)
{
    FakeBoardSession* session = connectProbe();
    ASSERT_TRUE(session);
    // The marker is cut after "TAVREN-STA", so the probe has to join chunks before it searches.
    // Nothing may be sent on the first half.
    feed("Welcome to the board\r\nTAVREN-STA");
    EXPECT_FALSE(probe->sentCredentials());
    feed("TUS-READY\r\n");
    EXPECT_TRUE(probe->sentCredentials());
    // A second marker must not trigger a second request; the count of line feeds on the board's
    // side proves it.
    feed("TAVREN-STATUS-READY\r\n");
    // Waits for the request to reach the board; counting before that could find zero lines.
    EXPECT_EQ(requestOf(session).value("username"), "ann");
    settle();
    EXPECT_EQ(session->receivedData().count('\n'), 1);
    EXPECT_TRUE(results.empty());
}

TEST_F(StatusProbeTest, TheReadyMarkerWinsOverALoginPromptInTheSameChunk)
{
    connectProbe();
    // The prompt alone would end the probe as unsupported, so the marker has to be looked for
    // first.
    feed("login: TAVREN-STATUS-READY\r\n");
    EXPECT_TRUE(probe->sentCredentials());
    EXPECT_TRUE(results.empty());
}

TEST_F(StatusProbeTest, AReplyInThreeChunksCompletesOnlyWithItsLineEnd)
{
    connectProbe();
    feed("TAVREN-STATUS-READY\r\n");
    feed("TAVREN-STATUS {\"ok\":");
    // Ends between CR and LF. The JSON is complete here, but a CR alone does not finish the line,
    // so no result may come yet. The text behind the line end in the last chunk must not spoil the
    // reply.
    feed("true,\"mail\":4}\r");
    EXPECT_TRUE(results.empty());
    feed("\nmore after the line");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind, Kind::status);
    EXPECT_EQ(results[0].status->mail, 4);
}

TEST_F(StatusProbeTest, EachWayTheExchangeCanEndGivesItsResult)
{
    struct Case {
        const char* name;
        std::function<void(StatusProbeTest&, FakeBoardSession*)> play;
        Kind expected;
    };
    // Fills the buffer exactly to its limit; in the row that comes before the marker, one more
    // byte then goes over it. Declared ahead of the table because the rows capture it by
    // reference.
    const QByteArray overflow(StatusProbe::maxBufferBytes, 'x');
    // What has happened so far decides the kind. When time runs out, silence gives unreachable,
    // talk without a marker gives unsupported, and a request without a complete reply gives
    // failed. When the connection closes, it is unreachable if nothing was heard and failed
    // otherwise.
    const Case cases[] = {
        { "ok false",
            [](auto& t, auto*) {
                t.feed("TAVREN-STATUS-READY\r\n");
                t.feed("TAVREN-STATUS {\"ok\":false}\r\n");
            },
            Kind::failed },
        { "ok missing",
            [](auto& t, auto*) {
                t.feed("TAVREN-STATUS-READY\r\n");
                t.feed("TAVREN-STATUS {}\r\n");
            },
            Kind::failed },
        { "ok as text",
            [](auto& t, auto*) {
                t.feed("TAVREN-STATUS-READY\r\n");
                t.feed("TAVREN-STATUS {\"ok\":\"true\"}\r\n");
            },
            Kind::failed },
        { "bad JSON",
            [](auto& t, auto*) {
                t.feed("TAVREN-STATUS-READY\r\n");
                t.feed("TAVREN-STATUS {\"ok\":tru}\r\n");
            },
            Kind::failed },
        { "line ended by LF alone, then the time is up",
            [](auto& t, auto*) {
                // A reply line needs CR LF. With LF alone it stays incomplete, and only the time
                // limit ends the probe.
                t.feed("TAVREN-STATUS-READY\r\n");
                t.feed("TAVREN-STATUS {\"ok\":true}\n");
                EXPECT_TRUE(t.results.empty());
                t.timeRunsOut();
            },
            Kind::failed },
        { "login prompt", [](auto& t, auto*) { t.feed("Welcome\r\nlogin: "); }, Kind::unsupported },
        { "username prompt", [](auto& t, auto*) { t.feed("Enter your username: "); }, Kind::unsupported },
        { "talk but no marker, then the time is up",
            [](auto& t, auto*) {
                t.feed("Hello there");
                t.timeRunsOut();
            },
            Kind::unsupported },
        { "silence, then the time is up", [](auto& t, auto*) { t.timeRunsOut(); }, Kind::unreachable },
        { "closed at once", [](auto&, FakeBoardSession* s) { s->close(); }, Kind::unreachable },
        { "closed after a greeting",
            [](auto& t, FakeBoardSession* s) {
                s->send("Hello\r\n");
                // Without this wait the close could overtake the greeting, and the probe would
                // count as never having heard from the board.
                FakeBoard::waitUntil([&] { return t.probe->heardBack(); });
                s->close();
            },
            Kind::failed },
        { "closed after the request",
            [](auto&, FakeBoardSession* s) {
                s->sendStatusReady();
                // Makes sure that the login is out before the line drops; an earlier close would
                // test a different stage.
                FakeBoard::waitUntil([&] { return s->statusRequest().has_value(); });
                s->close();
            },
            Kind::failed },
        { "more than 1 MiB before the marker",
            [&](auto& t, auto*) {
                t.feed(overflow);
                t.feed("y");
            },
            Kind::unsupported },
        { "more than 1 MiB after the request",
            [&](auto& t, auto*) {
                t.feed("TAVREN-STATUS-READY\r\n");
                t.feed(overflow);
            },
            Kind::failed },
    };
    for (const Case& c : cases) {
        results.clear();
        FakeBoardSession* session = connectProbe();
        ASSERT_TRUE(session) << c.name;
        c.play(*this, session);
        ASSERT_TRUE(waitForResult()) << c.name;
        // Leaves time for a surplus result to arrive, so that the count of exactly one means
        // something.
        settle();
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(results[0].kind, c.expected) << c.name;
        // A timer or a loss after the result changes nothing.
        timeRunsOut();
        session->close();
        settle();
        EXPECT_EQ(results.size(), 1u) << c.name;
    }
}

TEST_F(StatusProbeTest, NoBoardAtTheAddressIsUnreachable)
{
    // Read while the board still listens, as the port is needed after the close.
    const quint16 closedPort = board.port();
    board.close();
    startProbe(test::tavrenBoard(board.host(), closedPort));
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(results[0].kind, Kind::unreachable);

    results.clear();
    // Above 65535, so no connection can even be tried. The result must still arrive later through
    // the event loop, so that a caller is not called back while it is inside start().
    startProbe(test::tavrenBoard(board.host(), 70000));
    EXPECT_TRUE(results.empty()) << "never from inside start()";
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(results[0].kind, Kind::unreachable);
}

TEST_F(StatusProbeTest, NotificationsNewerThanTheCursorAreShownAndTheCursorMovesToTheLatest)
{
    // With the cursor at 37, id 36 is old while 38 and 41 are shown. The cursor then becomes 40,
    // the value of notifyLatest, and not 41, the highest id in the list.
    const QByteArray reply
        = R"(TAVREN-STATUS {"ok":true,"notifyLatest":40,"notifyUnread":6,)"
          R"("notifications":[{"id":36,"body":"a"},{"id":38,"body":"b"},{"id":41,"body":"c"}]})"
          "\r\n";
    struct Case {
        const char* name;
        std::optional<qint64> seen;
        std::vector<qint64> shown;
        qint64 stored;
    };
    // A board never seen shows nothing and only sets its cursor, so the first contact does not
    // bring up old messages. A cursor beyond the latest stays at 45: it does not move back.
    const Case cases[] = {
        { "board never seen", std::nullopt, {}, 40 },
        { "seen up to 37", 37, { 38, 41 }, 40 },
        { "seen beyond the latest", 45, {}, 45 },
    };
    for (const Case& c : cases) {
        // Must be replaced before the probe is made, because the probe gets its services from the
        // recorder at that moment.
        recorder = std::make_shared<RecordingServices>();
        results.clear();
        connectProbe();
        // Set before the marker arrives, so that the cursor is in place when the probe goes on to
        // ask and to read the reply.
        if (c.seen)
            recorder->lastSeen[probe->favorite().id] = *c.seen;
        feed("TAVREN-STATUS-READY\r\n");
        // The reply twice in one read: the second copy arrives after the result and must not notify again.
        probe->client().processIncoming(reply + reply);
        settle();
        ASSERT_EQ(results.size(), 1u) << c.name;
        EXPECT_EQ(recorder->shown, c.shown) << c.name;
        EXPECT_EQ(recorder->lastSeen[probe->favorite().id], c.stored) << c.name;
        EXPECT_EQ(recorder->unreadChat[probe->favorite().id], 6) << c.name;
        EXPECT_EQ(recorder->badgeUpdates, 1) << c.name;
    }
}

TEST_F(StatusProbeTest, WithoutNotifyLatestTheNotificationStepsDoNotRunButTheAvatarIsOffered)
{
    connectProbe();
    // Id 5 is newer than this cursor and would be shown, so the missing notifyLatest is the only
    // reason why nothing appears.
    recorder->lastSeen[probe->favorite().id] = 1;
    feed("TAVREN-STATUS-READY\r\n");
    feed(R"(TAVREN-STATUS {"ok":true,"notifyUnread":3,"notifications":[{"id":5}],"myAvatar":"cat"})"
         "\r\n");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(recorder->shown.empty());
    EXPECT_TRUE(recorder->unreadChat.empty());
    EXPECT_EQ(recorder->badgeUpdates, 0);
    EXPECT_EQ(recorder->adopted, std::vector<QString> { "cat" });
}

TEST_F(StatusProbeTest, ALatinOneReplyIsReadAsLatinOne)
{
    connectProbe();
    feed("TAVREN-STATUS-READY\r\n");
    // The escape ends at the backslash that follows, so this is the single byte E9. Before a quote
    // that byte is not valid UTF-8, but in Latin-1 it is the letter é.
    feed("TAVREN-STATUS {\"ok\":true,\"board\":{\"name\":\"Caf\xe9\"}}\r\n");
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].kind, Kind::status);
    EXPECT_EQ(results[0].status->board->name, QString::fromUtf8("Café"));
}

TEST_F(StatusProbeTest, TheLoginNeverReachesTheLog)
{
    // Must exist before the probe starts, or the first log lines would be missed.
    test::LogCapture log;
    board.statusReply = R"({"ok":true})";
    startProbe(test::tavrenBoard(board.host(), board.port()));
    ASSERT_TRUE(waitForResult());
    EXPECT_EQ(results[0].kind, Kind::status);
    const QByteArray text = log.text();
    // Guards the next check, which an empty log would pass without proving anything.
    EXPECT_FALSE(text.isEmpty());
    // "pass" begins both the password and the JSON key "password", so a logged request line would
    // be found as well.
    EXPECT_FALSE(text.contains("pass")) << text.constData();
}

TEST(StatusProbeTls, ATlsBoardIsAskedOverTlsWithItsCertificatePinned)
{
    QTemporaryDir dir;
    const std::optional<FakeBoard::Certificate> certificate
        = FakeBoard::makeCertificate(dir.path(), "127.0.0.1");
    ASSERT_TRUE(certificate);
    Defaults settings(dir.filePath("suite.conf"));
    CertificateTrust trust(settings);
    FakeBoard board;
    ASSERT_TRUE(board.listenTls(certificate->certificate, certificate->key));
    board.statusReply = R"({"ok":true,"chat":2})";

    std::vector<StatusProbe::Result> results;
    StatusProbe probe(test::tavrenBoard(board.host(), board.port(), true), "ann", "pw",
        [&](const StatusProbe::Result& r) { results.push_back(r); });
    // Set before start(), since the certificate is judged during the handshake.
    probe.client().setCertificateTrust(&trust);
    probe.start();
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return !results.empty(); }));
    ASSERT_EQ(results[0].kind, StatusProbe::Result::Kind::status);
    EXPECT_EQ(results[0].status->chat, 2);
    EXPECT_TRUE(board.lastSession()->isEncrypted() || !board.lastSession()->isOpen());
    // The host had no entry in the fresh settings, so finding one shows that this first contact
    // stored it.
    EXPECT_TRUE(trust.board("127.0.0.1").has_value());
}

} // namespace
} // namespace tavren
