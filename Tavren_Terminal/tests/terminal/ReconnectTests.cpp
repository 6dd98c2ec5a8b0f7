#include "connections/TelnetClient.h"
#include "connections/TelnetParser.h"
#include "connections/ssh/SSHClient.h"
#include "connections/ssh/SSHKeyStore.h"
#include "terminal/TerminalSession.h"

#include "FakeBoard.h"
#include "SSHServer.h"
#include "TerminalTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

class ReconnectTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(board_.listen()); }

    std::unique_ptr<TerminalSession> connectedTo(const Favorite& favorite)
    {
        TerminalSession::Services services;
        services.scheduler = &scheduler_;
        auto session = std::make_unique<TerminalSession>(favorite, services);
        EXPECT_TRUE(connectToNewLine(*session, board_));
        return session;
    }
    Favorite tavrenBoard() { return board(board_.host(), board_.port(), ConnectionProtocol::telnet, true); }

    KeyringScope keyring_;
    LogCapture log_;
    FakeBoard board_;
    ManualScheduler scheduler_;
};

} // namespace

// A Tavren board that drops the line is called again after 2 s and is back at the first poll that finds it.
TEST_F(ReconnectTest, ATavrenBoardIsReconnected)
{
    auto session = connectedTo(tavrenBoard());
    board_.lastSession()->reset();
    ASSERT_TRUE(waitFor([&] { return session->isReconnecting(); }));
    EXPECT_EQ(session->reconnectAttempt(), 1);
    EXPECT_TRUE(log_.contains("[TerminalSession] Connection lost — starting reconnect"));
    EXPECT_TRUE(log_.contains("[TerminalSession] Reconnect attempt 1/5 in 2s"));

    scheduler_.advance(1999ms);
    QTest::qWait(50);
    EXPECT_EQ(board_.connectionCount(), 1);
    scheduler_.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return session->telnetClient().isConnected(); }));
    EXPECT_EQ(board_.connectionCount(), 2);
    EXPECT_TRUE(session->isReconnecting());
    scheduler_.advance(500ms);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    EXPECT_TRUE(log_.contains("[TerminalSession] Reconnected on attempt 1"));
}

// Nobody answers: five attempts after 2, 4, 8, 16 and 30 s, each polled ten times half a second apart, then
// the loop gives up and the session stays down.
TEST_F(ReconnectTest, WaitsDoubleUpToThirtySecondsThenGiveUp)
{
    auto session = connectedTo(tavrenBoard());
    const quint16 port = board_.port();
    board_.close();
    RefusingPort refusing(port);
    ASSERT_TRUE(refusing.isBound());
    board_.lastSession()->reset();
    ASSERT_TRUE(waitFor([&] { return session->isReconnecting(); }));

    // The attempt under way at each moment after the loss, in ms: 2 s wait + 5 s of polls per attempt.
    const std::pair<std::chrono::milliseconds, int> timeline[] = {
        { 6999ms, 1 },
        { 7000ms, 2 },
        { 15999ms, 2 },
        { 16000ms, 3 },
        { 28999ms, 3 },
        { 29000ms, 4 },
        { 49999ms, 4 },
        { 50000ms, 5 },
        { 84999ms, 5 },
    };
    std::chrono::milliseconds at { 0 };
    for (const auto& [moment, attempt] : timeline) {
        scheduler_.advance(moment - at);
        at = moment;
        EXPECT_EQ(session->reconnectAttempt(), attempt) << moment.count();
        EXPECT_TRUE(session->isReconnecting());
        QCoreApplication::processEvents();
    }
    scheduler_.advance(1ms);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    EXPECT_FALSE(session->isConnected());
    for (const char* line : { "Reconnect attempt 1/5 in 2s", "Reconnect attempt 2/5 in 4s",
             "Reconnect attempt 3/5 in 8s", "Reconnect attempt 4/5 in 16s", "Reconnect attempt 5/5 in 30s",
             "Reconnect exhausted all attempts" })
        EXPECT_EQ(log_.count(line), 1) << line;
}

// No reconnect after the user's disconnect (until the next connect), for a board that is not a Tavren board,
// or once cancelled, even while a wait was still running.
TEST_F(ReconnectTest, OnlyTavrenBoardsReconnectAndNeverAfterDisconnect)
{
    {
        auto plain = connectedTo(board(board_.host(), board_.port()));
        board_.lastSession()->reset();
        ASSERT_TRUE(waitFor([&] { return !plain->isConnected(); }));
        QTest::qWait(50);
        EXPECT_FALSE(plain->isReconnecting());
    }
    {
        auto session = connectedTo(tavrenBoard());
        session->disconnect();
        session->handleConnectionLost();
        EXPECT_FALSE(session->isReconnecting());
        ASSERT_TRUE(connectToNewLine(*session, board_));
        session->handleConnectionLost();
        EXPECT_TRUE(session->isReconnecting());

        const int connections = board_.connectionCount();
        session->cancelReconnect();
        EXPECT_FALSE(session->isReconnecting());
        scheduler_.advance(120s);
        QTest::qWait(50);
        EXPECT_EQ(board_.connectionCount(), connections);
        EXPECT_EQ(session->reconnectAttempt(), 0);
    }
}

class SSHReconnectTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SSHKeyStore::generateLoginKey());
        server_.authorize(*SSHKeyStore::loginPublicKeyLine());
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override { server_.stop(); }

    KeyringScope keyring_;
    LogCapture log_;
    SSHServer server_;
    ManualScheduler scheduler_;
};

// An SSH board is reconnected over SSH with its own login; nothing goes to the Telnet client, and no password
// is offered to a Telnet server on the SSH port.
TEST_F(SSHReconnectTest, AnSSHBoardIsReconnectedOverSSH)
{
    Favorite favorite = board(u"127.0.0.1"_s, server_.port(), ConnectionProtocol::ssh, true);
    favorite.username = u"root"_s;
    ASSERT_TRUE(KeychainHelper::saveCredential(
        favorite.host, int(favorite.port), false, u"root"_s, u"not-the-password"_s));
    TerminalSession::Services services;
    services.scheduler = &scheduler_;
    TerminalSession session(favorite, services);
    QByteArray shown;
    session.setDataHandler([&](const QByteArray& bytes) { shown += bytes; });
    session.connectSession();
    ASSERT_TRUE(waitFor([&] { return session.isConnected(); })) << server_.log().toStdString();
    EXPECT_TRUE(log_.contains(
        "[TerminalSession] Connecting SSH to 127.0.0.1:" + QByteArray::number(server_.port()) + " as root"));

    server_.killConnections();
    ASSERT_TRUE(waitFor([&] { return session.isReconnecting(); }));
    scheduler_.advance(2s);
    ASSERT_TRUE(waitFor([&] { return session.sshClient()->isConnected(); })) << server_.log().toStdString();
    scheduler_.advance(500ms);
    EXPECT_FALSE(session.isReconnecting());
    EXPECT_TRUE(log_.contains("[TerminalSession] Reconnected on attempt 1"));
    EXPECT_FALSE(session.telnetClient().wasConnected());
    EXPECT_FALSE(session.telnetClient().autoLoginUsername);
    EXPECT_FALSE(session.telnetClient().autoLoginPassword);

    session.send("echo back-$((40+2))\n");
    ASSERT_TRUE(waitFor([&] { return shown.contains("back-42"); }));
    session.disconnect();
}

// A board saved as an ordinary one that the probe confirms during the session is reconnected like any
// Tavren board from then on.
TEST_F(ReconnectTest, ABoardConfirmedDuringTheSessionReconnects)
{
    board_.onSession = [](FakeBoardSession* session) { session->sendDo(telnet::NEW_ENVIRON); };
    TerminalSession::Services services;
    services.scheduler = &scheduler_;
    services.confirmer
        = [](const QString&, quint16, bool, QObject*, std::function<void(bool)> done) { done(true); };
    TerminalSession session(board(board_.host(), board_.port()), services);
    session.connectSession();
    ASSERT_TRUE(waitFor([&] { return session.isTavrenServer() && board_.lastSession(); }));
    board_.lastSession()->reset();
    ASSERT_TRUE(waitFor([&] { return session.isReconnecting(); }));
    session.cancelReconnect();
}
