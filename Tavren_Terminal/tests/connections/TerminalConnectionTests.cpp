#include "connections/LocalShellClient.h"
#include "connections/LocalShellConnection.h"
#include "connections/TelnetClient.h"
#include "connections/TelnetConnection.h"
#include "connections/TelnetParser.h"
#include "connections/ssh/SSHClient.h"
#include "connections/ssh/SSHConnection.h"
#include "connections/ssh/SSHKeyStore.h"
#include "platform/InMemorySecretStore.h"

#include "FakeBoard.h"
#include "FakeTerminalConnection.h"
#include "SSHServer.h"

#include <QDir>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace tavren;
using namespace Qt::StringLiterals;

namespace {

constexpr int timeoutMs = 15000;

// Every event of one connection, in order, as "data", "connected", "failed", "lost", "ended" or
// "ended 3" (with an exit status).
struct Events {
    explicit Events(TerminalConnection& connection)
    {
        connection.onData = [this](const QByteArray& bytes) { data += bytes; };
        connection.onConnected = [this] { log.push_back("connected"); };
        connection.onFailed = [this](const QString& reason) {
            log.push_back(reason.isEmpty() ? "failed" : "failed: " + reason.toStdString());
        };
        connection.onLost = [this] { log.push_back("lost"); };
        connection.onEnded = [this](std::optional<int> status) {
            log.push_back(status ? "ended " + std::to_string(*status) : "ended");
        };
    }
    bool sees(const QByteArray& text) const
    {
        return QTest::qWaitFor([&] { return data.contains(text); }, timeoutMs);
    }
    bool hasEvents(std::size_t count) const
    {
        return QTest::qWaitFor([&] { return log.size() >= count; }, timeoutMs);
    }

    QByteArray data;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

// A port on which nothing listens, for an attempt that must fail.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// The fake board greets, asks for the window size, hears the user, then says goodbye; a second session
// breaks without one; a third attempt finds nobody.
TEST(TerminalConnection, TelnetClientThroughTheInterface)
{
    FakeBoard board;
    ASSERT_TRUE(board.listen());
    board.greeting = "Welcome\r\n";
    TelnetClient client;
    TelnetConnection connection(client);
    TerminalConnection& terminal = connection;
    Events events(terminal);

    terminal.resize(100, 40);
    client.connect(board.host(), board.port(), false, true);
    ASSERT_TRUE(events.sees("Welcome\r\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return board.lastSession() != nullptr; }, timeoutMs));
    FakeBoardSession* session = board.lastSession();
    EXPECT_TRUE(terminal.isConnected());
    session->sendDo(telnet::NAWS);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session->windowSizes().isEmpty(); }, timeoutMs));
    EXPECT_EQ(session->windowSizes().first(), (QPair<int, int>(100, 40)));
    terminal.resize(132, 43);
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->windowSizes().size() == 2; }, timeoutMs));
    EXPECT_EQ(session->windowSizes().last(), (QPair<int, int>(132, 43)));
    terminal.send("hello board\r");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return session->receivedData().contains("hello board\r"); }, timeoutMs));

    client.sessionEndedCleanly = true; // the board said goodbye
    session->close();
    ASSERT_TRUE(events.hasEvents(2));
    EXPECT_EQ(events.log, (Log { "connected", "ended" }));
    EXPECT_FALSE(terminal.isConnected());

    events.log.clear();
    client.connect(board.host(), board.port(), false, true);
    ASSERT_TRUE(events.hasEvents(1));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return board.sessions().size() == 2 && board.lastSession(); }, timeoutMs));
    board.lastSession()->close();
    ASSERT_TRUE(events.hasEvents(2));
    EXPECT_EQ(events.log, (Log { "connected", "lost" }));

    events.log.clear();
    client.connect(u"127.0.0.1"_s, closedPort(), false, true);
    ASSERT_TRUE(events.hasEvents(1));
    EXPECT_EQ(events.log, (Log { "failed" }));
}

// The owner's own disconnect is no event: it knows.
TEST(TerminalConnection, TelnetDisconnectIsSilent)
{
    FakeBoard board;
    ASSERT_TRUE(board.listen());
    TelnetClient client;
    TelnetConnection connection(client);
    Events events(connection);
    client.connect(board.host(), board.port(), false, true);
    ASSERT_TRUE(events.hasEvents(1));
    client.sessionEndedCleanly = true;
    connection.disconnect();
    QTest::qWait(50);
    EXPECT_EQ(events.log, (Log { "connected" }));
}

class SSHTerminalConnection : public testing::Test {
protected:
    void SetUp() override
    {
        SecretStore::replaceForTesting(&store_, &legacy_);
        ASSERT_TRUE(SSHKeyStore::generateLoginKey());
        server_.authorize(*SSHKeyStore::loginPublicKeyLine());
        ASSERT_TRUE(server_.start());
    }
    void TearDown() override
    {
        server_.stop();
        SecretStore::replaceForTesting(nullptr, nullptr);
    }

    InMemorySecretStore store_;
    InMemorySecretStore legacy_;
    SSHServer server_;
};

// OpenSSH's shell sees the size set through the interface and ends the session when told to; a killed
// connection is a loss; an attempt at a closed port fails.
TEST_F(SSHTerminalConnection, SSHClientThroughTheInterface)
{
    SSHClient client;
    SSHConnection connection(client);
    TerminalConnection& terminal = connection;
    Events events(terminal);

    terminal.resize(100, 30);
    client.connect(u"127.0.0.1"_s, server_.port(), u"root"_s, {});
    ASSERT_TRUE(events.hasEvents(1)) << events.data.toStdString();
    EXPECT_EQ(events.log, (Log { "connected" }));
    terminal.send("stty size\n");
    ASSERT_TRUE(events.sees("30 100")) << events.data.toStdString();
    terminal.resize(132, 43);
    terminal.send("stty size\n");
    ASSERT_TRUE(events.sees("43 132")) << events.data.toStdString();
    terminal.send("exit\n");
    ASSERT_TRUE(events.hasEvents(2));
    EXPECT_EQ(events.log, (Log { "connected", "ended" }));

    events.log.clear();
    client.connect(u"127.0.0.1"_s, server_.port(), u"root"_s, {});
    ASSERT_TRUE(events.hasEvents(1));
    server_.killConnections();
    ASSERT_TRUE(events.hasEvents(2));
    EXPECT_EQ(events.log, (Log { "connected", "lost" }));

    events.log.clear();
    client.connect(u"127.0.0.1"_s, closedPort(), u"root"_s, {});
    ASSERT_TRUE(events.hasEvents(1));
    EXPECT_EQ(events.log, (Log { "failed" }));
}

// The shell's exit status comes with its end; a shell hung up by the owner reports nothing; a size
// beyond the terminal's 16-bit fields is held at the limit instead of wrapping.
TEST(TerminalConnection, LocalShellThroughTheInterface)
{
    LocalShellClient client;
    LocalShellConnection connection(client);
    TerminalConnection& terminal = connection;
    Events events(terminal);

    client.connect("/bin/sh", { "-c", "stty size; read line; stty size; exit 3" }, QDir::tempPath(), 80, 24);
    ASSERT_TRUE(events.sees("24 80\r\n"));
    terminal.resize(70000, 43);
    terminal.send("\n");
    ASSERT_TRUE(events.sees("43 65535\r\n")) << events.data.toStdString();
    ASSERT_TRUE(events.hasEvents(2));
    EXPECT_EQ(events.log, (Log { "connected", "ended 3" }));

    events.log.clear();
    client.connect("/bin/sh", { "-c", "echo up; read line" }, QDir::tempPath(), 80, 24);
    ASSERT_TRUE(events.sees("up"));
    terminal.disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !client.isConnected(); }, timeoutMs));
    QTest::qWait(20);
    EXPECT_EQ(events.log, (Log { "connected" }));
}

// The fake that sessions' tests drive: what a session would see of each event, and what it sent.
TEST(TerminalConnection, FakeConnectionRecordsAndReports)
{
    test::FakeTerminalConnection fake;
    TerminalConnection& terminal = fake;
    Events events(terminal);
    terminal.send("dropped before the connection is up");
    fake.comeUp();
    fake.receive("login: ");
    terminal.send("guest\r");
    terminal.resize(80, 25);
    fake.end(0);
    terminal.disconnect();
    EXPECT_EQ(events.log, (Log { "connected", "ended 0" }));
    EXPECT_EQ(events.data, "login: ");
    EXPECT_EQ(fake.sent, "guest\r");
    EXPECT_EQ(fake.sizes, (std::vector<std::pair<int, int>> { { 80, 25 } }));
    EXPECT_EQ(fake.disconnects, 1);
}
