// The chat session over the real Telnet client against real peers: the scripted board (plain and TLS),
// socat for a close mid-stream, and a port nobody listens on.

#include "ScriptedBoardProcess.h"

#include "ChatSessionFixture.h"

#include "boardsession/TelnetBoardTransport.h"
#include "chat/ChatSession.h"
#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include "EndsWithTest.h"
#include "TestCertificates.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

// Runs the event loop until `condition` holds; the bound is only there so that a dead peer fails the test.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = boardBound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

quint16 unusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

class ChatBoardPeerTest : public testing::Test {
protected:
    void makeSession(quint16 port, bool tls = false, const QString& password = "secret")
    {
        auto owned = std::make_unique<TelnetBoardTransport>();
        transport = owned.get();
        transport->client().setCertificateTrust(&trust);
        transport->client().setGuidelinesLookup([] { return true; });
        // The client's marker wait runs on the test's clock too.
        transport->client().setScheduler(clientClock);
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        session = std::make_unique<ChatSession>(
            boardFavorite("127.0.0.1", port, tls), "alice", password, std::move(services));
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    TelnetBoardTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
};

} // namespace

TEST_F(ChatBoardPeerTest, LogsInJoinsItsRoomAndQuitsCleanly)
{
    ScriptedBoardProcess board;
    // The typing line ends the board's answer to the join, so the test can tell when all of it is read.
    ASSERT_TRUE(board.start({ "--after-join", R"([{"type": "typing", "user": "bob"}])" }));
    makeSession(board.port());
    session->joinRoomOnConnect = "lobby";
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->chatChannelName() == QString("lobby"); }));
    EXPECT_TRUE(session->isChatConnected());
    EXPECT_TRUE(board.hasRecord("ttype", "TAVREN-CHAT"));
    EXPECT_TRUE(board.hasRecord("passwordMatches", true));
    EXPECT_EQ(session->chatChannels().size(), 2); // the frame that came with the marker
    EXPECT_EQ(board.frames().mid(0, 2), QStringList({ "{blocks}", "/join #lobby" }));
    ASSERT_TRUE(waitUntil([&] { return session->blockedUsers() == QStringList({ "mallory" }); }));
    // The clock skips the quit delay, so the close follows the quit at once.  Had the board's answer to the
    // join still been arriving, the close would go out as a reset over the unread bytes, and the board,
    // its next write refused, would drop the line without reading the quit that waits for it.
    ASSERT_TRUE(waitUntil([&] { return session->typingUser() == QString("bob"); }));

    session->disconnect();
    clock.advance(ChatSession::quitCloseDelay);
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("closed"); }));
    EXPECT_EQ(board.frames().last(), "{quit}");
    EXPECT_FALSE(session->isReconnecting());
}

TEST_F(ChatBoardPeerTest, ARefusedLoginShowsTheSentenceAndDoesNotRetry)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start());
    makeSession(board.port(), false, "wrong");
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->connectionError().has_value(); }));
    EXPECT_EQ(*session->connectionError(), ChatSession::loginFailedText);
    EXPECT_FALSE(transport->isConnected());
    clock.advance(60s);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(board.records().count(QJsonObject { { "connected", true } }), 1);
}

TEST_F(ChatBoardPeerTest, QuitBeforePacketModeIsSixBytesOfText)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start({ "--scenario", "nomarker" }));
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("passwordMatches", true); }));
    ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }));
    session->disconnect();
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("raw"); }));
    EXPECT_TRUE(board.hasRecord("raw", "/quit\r"));
}

TEST_F(ChatBoardPeerTest, TheClientsMarkerWaitStartsAReconnect)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start({ "--scenario", "nomarker" }));
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }));
    clientClock.advance(TelnetClient::markerGiveUpDelay - 1ms);
    EXPECT_FALSE(session->isReconnecting());
    clientClock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
    clock.advance(ChatSession::reconnectDelay(1));
    ASSERT_TRUE(waitUntil([&] { return !session->isReconnecting(); }));
    // The board writes down the new connection on its own time.
    EXPECT_TRUE(waitUntil([&] { return board.records().count(QJsonObject { { "connected", true } }) == 2; }));
}

TEST_F(ChatBoardPeerTest, AnOversizeFrameEndsTheConnectionAsALoss)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start({ "--scenario", "oversize" }));
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
    EXPECT_FALSE(session->isChatConnected());
    EXPECT_EQ(session->chatChannels().size(), 2); // the frame before it was handled
}

TEST_F(ChatBoardPeerTest, ChatOverTlsPinsTheBoardsCertificate)
{
    TestCertificates certificates;
    std::optional<CertificateFiles> leaf = certificates.selfSignedLeaf("board", { "127.0.0.1" });
    ASSERT_TRUE(leaf);
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start({ "--cert", leaf->certificate, "--key", leaf->key }));
    makeSession(board.port(), true);
    session->joinRoomOnConnect = "lobby";
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->chatChannelName() == QString("lobby"); }));
    std::optional<CertificateTrust::Board> record = trust.board("127.0.0.1");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pins.value(CertificateTrust::pinKey("127.0.0.1", board.port())),
        CertificateTrust::fingerprint(leaf->load()));
}

TEST_F(ChatBoardPeerTest, ARefusedPortIsRetriedOnTheSchedule)
{
    makeSession(unusedPort());
    session->connect();
    int refusals = 0;
    std::function<void()> report = transport->onConnectionFailed;
    transport->onConnectionFailed = [&refusals, report] {
        ++refusals;
        report();
    };
    ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
    // Each attempt is refused at once; its verdict waits for the 1.5 s check.
    for (int attempt = 1; attempt <= ChatSession::maxReconnectAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(session->reconnectAttempt(), attempt);
        clock.advance(ChatSession::reconnectDelay(attempt));
        ASSERT_TRUE(waitUntil([&] { return refusals == attempt + 1; }));
        EXPECT_EQ(session->reconnectAttempt(), attempt);
        clock.advance(ChatSession::reconnectCheckDelay);
    }
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_TRUE(session->hasGivenUp());
}

TEST_F(ChatBoardPeerTest, ACloseMidStreamStartsAReconnect)
{
    const quint16 port = unusedPort();
    QProcess socat;
    tavren::endsWithTest(socat);
    socat.start("socat",
        { "TCP-LISTEN:" + QString::number(port) + ",bind=127.0.0.1,reuseaddr,fork",
            "SYSTEM:printf 'Welcome\\r\\nTV'; sleep 0.3" });
    ASSERT_TRUE(socat.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { // socat is listening
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(1000);
    }));
    makeSession(port);
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }));
    ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
    EXPECT_FALSE(session->isChatConnected());
    socat.terminate();
    socat.waitForFinished(5000);
}

TEST(ChatProbe, LogsIntoTheScriptedBoardAndPrintsWhatArrives)
{
    ScriptedBoardProcess board;
    ASSERT_TRUE(board.start());
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS"); // no keyring: the password comes from standard input
    QTemporaryDir settings; // nor the settings this machine's user chose
    environment.insert("XDG_CONFIG_HOME", settings.path());
    probe.setProcessEnvironment(environment);
    tavren::endsWithTest(probe);
    probe.start(
        TAVREN_CHAT_PROBE, { "127.0.0.1", QString::number(board.port()), "alice", "--room", "lobby" });
    ASSERT_TRUE(probe.waitForStarted());
    probe.write("secret\n");
    QByteArray output;
    ASSERT_TRUE(waitUntil([&] {
        output += probe.readAllStandardOutput();
        return output.contains("line 2 [message] <bob> message 3");
    }));
    EXPECT_TRUE(output.contains("view room=lobby topic=Room lobby"));
    probe.write("hello board\n");
    ASSERT_TRUE(waitUntil([&] { return board.frames().contains("hello board"); }));
    probe.closeWriteChannel(); // end of input quits politely
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return board.frames().last() == "{quit}"; }));
}

TEST_F(ChatBoardPeerTest, BurstsHistoryAndUnknownEventsFromTheBoard)
{
    ScriptedBoardProcess board;
    const QString extra = R"([{"type": "poll", "user": "bob", "body": "vote now"},
                              {"type": "typing", "user": "bob"}, {"type": "reportFiled"}])";
    ASSERT_TRUE(
        board.start({ "--burst", "150", "--first-id", "10001", "--history", "5000", "--after-join", extra }));
    makeSession(board.port());
    session->joinRoomOnConnect = "lobby";
    int inserts = 0;
    QObject::connect(&session->chatMessages(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    session->connect();
    // The first hundred end the opening at once, in one insert; the rest, the unknown "poll" with them, are
    // live lines.
    ASSERT_TRUE(waitUntil([&] { return session->typingUser() == QString("bob"); }));
    ASSERT_EQ(session->chatMessages().size(), 151);
    EXPECT_FALSE(session->isOpening());
    EXPECT_EQ(session->chatMessages().last().type, "poll");
    EXPECT_EQ(session->chatMessages().at(99).dbMessageId, 10100);
    EXPECT_EQ(inserts, 1 + 51);

    // A 5000-line history fills the list to its limit from the front; the newest are cut.
    session->loadOlderHistory();
    ASSERT_TRUE(waitUntil([&] { return !session->isLoadingHistory(); }));
    EXPECT_EQ(session->chatMessages().size(), ChatSession::messageLimit);
    EXPECT_EQ(session->chatMessages().first().dbMessageId, 5001);
    EXPECT_TRUE(session->hasOlderHistory());
    EXPECT_TRUE(session->newerMessagesDropped());
}
