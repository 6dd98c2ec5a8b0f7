// The forums session over the real Telnet client against real peers: the scripted forums board (plain,
// TLS, and behind socat relaying one byte at a time), and the developer probe.

#include "ScriptedBoardProcess.h"

#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "forums/ForumsSession.h"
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

// Runs the event loop until `condition` holds; the bound is only there so that a dead peer fails the test,
// and is far beyond what a starved machine needs (the login relayed one byte at a time takes seconds then).
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = 180s)
{
    QElapsedTimer elapsed;
    elapsed.start();
    // The condition is tried before the first wait, so one that already holds costs no time. It is
    // tried again about every 5 ms, so a condition that also collects output, as some below do,
    // must bear being run many times.
    while (!condition()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        // Waiting in an event loop rather than sleeping is what lets the sockets, processes and
        // sessions of this thread go on working meanwhile.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

quint16 unusedPort()
{
    QTcpServer server;
    // Port 0 asks the system to pick a free port, which can be read only while the server is
    // listening.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// The scripted board, run as a process of its own. What it received is read back from its records,
// so tests can check what really went over the wire. Its error output goes straight to that of the
// test.
class ForumsBoard : public ScriptedBoardProcess {
public:
    ForumsBoard()
        : ScriptedBoardProcess(QStringLiteral("forums_board.py"), QProcess::ForwardedErrorChannel)
    {
    }
    // The requests of one type the board received, in order.
    QList<QJsonObject> requests(const QString& type) const
    {
        // The frames are read anew at each call, so this can be polled in waitUntil until a
        // request arrives.
        QList<QJsonObject> out;
        for (const QJsonObject& frame : frameObjects())
            if (frame.value("type").toString() == type)
                out.append(frame);
        return out;
    }
};

// Joins a real Telnet client and a real socket to clocks moved by hand: network traffic takes its
// own time and is awaited with waitUntil, while reconnect delays and the marker wait pass only
// when a test advances the clock. A test starts a board, calls makeSession with its port, then
// connects.
class ForumsBoardPeerTest : public testing::Test {
protected:
    // Builds the session without connecting it. The port need not be the board's own: the socat
    // test passes the relay's.
    void makeSession(quint16 port, bool tls = false, const QString& password = "secret")
    {
        // The session takes over the transport, so the plain pointer kept for the tests is good
        // only until the session is reset or replaced.
        auto owned = std::make_unique<TelnetBoardTransport>();
        transport = owned.get();
        transport->client().setCertificateTrust(&trust);
        transport->client().setGuidelinesLookup([] { return true; });
        // The client's marker wait runs on the test's clock too.
        transport->client().setScheduler(clientClock);
        ForumsSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        Favorite board;
        board.id = QUuid::createUuid();
        board.name = "Board";
        board.host = "127.0.0.1";
        board.port = port;
        board.usesTLS = tls;
        board.isTavren = true;
        session = std::make_unique<ForumsSession>(board, "alice", password, std::move(services));
        // Event types are kept in order of arrival and with repeats, so tests can wait for the
        // second newMessage as well as the first.
        QObject::connect(session.get(), &ForumsSession::eventReceived,
            [this](const QJsonObject& event) { events.append(event.value("type").toString()); });
    }
    bool listed(qsizetype count)
    {
        // The row count alone is not enough: loading must be over too, so that the caller can ask
        // for the next page straight away.
        return waitUntil([&] { return session->threads().size() == count && !session->isLoadingThreads(); });
    }
    qint64 forumUnread(const QString& id) const
    {
        for (const ForumConferenceNode& c : session->conferences())
            for (const ForumNode& f : c.forums)
                if (f.id == id)
                    return f.unread;
        // Tells a forum not listed, or not listed yet, from one with nothing unread, so polling
        // before the login is done cannot pass for a count of 0.
        return -1;
    }

    // The order matters: defaults needs the directory's path and trust needs defaults. The session
    // comes after the clocks and trust it points to, so it is destroyed before them.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    TelnetBoardTransport* transport = nullptr;
    std::unique_ptr<ForumsSession> session;
    QStringList events;
};

TEST_F(ForumsBoardPeerTest, LogsInAsTheForumsFrontEndAndPagesThroughTheLobby)
{
    ForumsBoard board;
    ASSERT_TRUE(board.start());
    makeSession(board.port());
    session->connect();
    // The lobby's 45 threads come in pages of 20, so the list grows to 20, 40 and then 45.
    ASSERT_TRUE(listed(20));
    EXPECT_TRUE(board.hasRecord("ttype", "TAVREN-FORUMS"));
    EXPECT_TRUE(session->isForumsConnected());
    EXPECT_EQ(session->selectedForumId(), "1");
    EXPECT_EQ(session->totalThreads(), 45);
    ASSERT_EQ(session->conferences().size(), 2);
    EXPECT_TRUE(session->conferences()[0].forums[1].readOnly);
    EXPECT_EQ(session->threads().at(0).preview, "First line of 1044\nSecond line");

    EXPECT_TRUE(session->loadOlderThreads());
    ASSERT_TRUE(listed(40));
    EXPECT_TRUE(session->loadOlderThreads());
    ASSERT_TRUE(listed(45));
    // A page is asked for by the oldest id already held: from 1044 down, 40 threads end at 1044 -
    // 39 = 1005.
    EXPECT_EQ(board.requests("threads").last().value("beforeId"), "1005");

    EXPECT_TRUE(session->openThread("1044"));
    ASSERT_TRUE(waitUntil([&] { return session->threadMessages().size() == 4; }));
    // The parent is the message 10441 and not the thread 1044, so replies keep their nesting.
    EXPECT_EQ(session->threadMessages()[3].parentId, "10441");
    EXPECT_EQ(session->threadMessages()[3].preview, "Red blink nested");
}

TEST_F(ForumsBoardPeerTest, EveryRequestIsAnsweredAndTheUsersOwnPostsCountOnce)
{
    ForumsBoard board;
    ASSERT_TRUE(board.start());
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(listed(20));
    // The thread is opened first so that the reply has a list of messages to show up in, which
    // grows from 4 to 5.
    session->openThread("1040");
    ASSERT_TRUE(waitUntil([&] { return session->threadMessages().size() == 4; }));

    // The reply names the message it answers, 10401, and the session works out that thread 1040 is
    // the one to update. Posting shows as under way from the call until the board's newMessage
    // comes back.
    EXPECT_TRUE(session->reply("10401", "\x1b[1;34mBlue\x1b[0m reply"));
    EXPECT_TRUE(session->isPosting());
    ASSERT_TRUE(waitUntil([&] { return events.count("newMessage") == 1; }));
    EXPECT_FALSE(session->isPosting());
    // Five and not six: the user's own post is added once, though the session both sent it and was
    // told of it.
    EXPECT_EQ(session->threadMessages().size(), 5);
    // 1040 stood in the fifth row, below 1044 to 1041, and the reply brings it to the front.
    EXPECT_EQ(session->threads().at(0).id, "1040");
    EXPECT_EQ(session->threads().at(0).replyCount, 1); // 0 before: 1040 % 4
    // The colour codes sent with the text are left out of the preview.
    EXPECT_EQ(session->threads().at(0).preview, "Blue reply");

    EXPECT_TRUE(session->postThread("1", "Fresh", "Body"));
    ASSERT_TRUE(waitUntil([&] { return events.count("newMessage") == 2; }));
    EXPECT_EQ(session->threads().at(0).subject, "Fresh");
    EXPECT_EQ(session->totalThreads(), 46);
    // The thread open until now had 5 messages, so a count of 4 shows that its messages were
    // replaced.
    ASSERT_TRUE(waitUntil([&] { return session->threadMessages().size() == 4; })); // the new thread opened

    EXPECT_TRUE(session->search("line"));
    // The results have no value until the answer comes, which keeps a search still running apart
    // from one that found nothing.
    ASSERT_TRUE(waitUntil([&] { return session->searchResults().has_value(); }));
    EXPECT_EQ(session->searchResults()->size(), 2);

    const ReportTarget target("forum", 10402);
    // A braced list is evaluated from left to right, so the four requests go out in this order
    // without waiting for each other. The deletion is last, and its answer is the one awaited
    // before the others are checked.
    for (bool sent : { session->markAllRead("1"), session->setBlocked(true, "dave"),
             session->report(target, "spam", "note"), session->deleteMessage("10403") })
        EXPECT_TRUE(sent);
    ASSERT_TRUE(waitUntil([&] { return events.contains("deleted"); }));
    EXPECT_TRUE(events.contains("readState"));
    EXPECT_TRUE(events.contains("blocks"));
    EXPECT_TRUE(events.contains("reportFiled"));
    EXPECT_EQ(forumUnread("1"), 0);
    EXPECT_EQ(board.requests("markRead").value(0).value("upToId"), "90002");
    // The whole request is compared, so an extra or missing field fails as well. The id was given
    // as a number and goes out as a string.
    EXPECT_EQ(board.requests("report").value(0),
        QJsonObject({ { "type", "report" }, { "kind", "forum" }, { "id", "10402" }, { "reason", "spam" },
            { "note", "note" } }));

    session->disconnect();
    // The logoff has to cross the socket and be recorded by another process, so it is polled for
    // rather than expected at once.
    ASSERT_TRUE(waitUntil([&] { return !board.requests("logoff").isEmpty(); }));
}

TEST_F(ForumsBoardPeerTest, ARefusedLoginIsNotTriedAgain)
{
    ForumsBoard board;
    ASSERT_TRUE(board.start());
    makeSession(board.port(), false, "wrong");
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->connectionError().has_value(); }));
    EXPECT_EQ(session->connectionError(), ForumsSession::loginFailedText);
    // Both clocks are moved far on so that a retry, had one been scheduled, would come due.
    clock.advance(10min);
    clientClock.advance(1min);
    // A retry would still need real time to reach the board, so events run for another 300 ms
    // before the connections are counted.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(board.connections(), 1);
    EXPECT_FALSE(session->isReconnecting());
}

TEST_F(ForumsBoardPeerTest, LossesAreFollowedByTheScheduleAndANewLogin)
{
    struct Case {
        const char* scenario;
        bool waitsForTheMarker; // the client gives the marker 20 s
    };
    // Each scenario makes the first connection fail in its own way, and the session must answer
    // them all with the same schedule.
    const Case cases[] = { { "drop-first", false }, { "oversize", false }, { "nomarker", true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // A new board for each scenario starts its connection count afresh, so 2 means the first
        // login and one retry.
        ForumsBoard board;
        ASSERT_TRUE(board.start({ "--scenario", c.scenario }));
        makeSession(board.port());
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }));
        if (c.waitsForTheMarker) {
            // The clock moves only once the board has the client's terminal type, so that the 20 s
            // are not spent before the login has got that far.
            ASSERT_TRUE(waitUntil([&] { return board.hasRecord("ttype", "TAVREN-FORUMS"); }));
            clientClock.advance(20s);
        }
        ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
        EXPECT_FALSE(session->isForumsConnected());
        // Two seconds are enough for the first retry to come due; without this step no second
        // connection would be made, however long the test waited.
        clock.advance(2s);
        ASSERT_TRUE(waitUntil([&] { return board.connections() == 2; }));
        // Without the marker only the second connection is checked. In the other scenarios the
        // retry must log in fully, which also puts the attempt count back to 0.
        if (!c.waitsForTheMarker) {
            ASSERT_TRUE(waitUntil([&] { return session->isForumsConnected(); }));
            EXPECT_EQ(session->reconnectAttempt(), 0);
        }
        // The session goes while its board still runs, and the next round builds a new one on the
        // same clocks.
        session.reset();
    }
}

TEST_F(ForumsBoardPeerTest, AnUnaskedReplyMovesItsThreadUpAndMalformedEventsChangeNothing)
{
    {
        // This board has a block of its own, so its process is gone before the second scenario
        // starts another.
        ForumsBoard board;
        ASSERT_TRUE(board.start({ "--scenario", "unasked" }));
        makeSession(board.port());
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return events.contains("newMessage"); }));
        const ForumMessage& thread = session->threads().at(0);
        EXPECT_EQ(thread.id, "1044");
        EXPECT_EQ(thread.replyCount, 1);
        EXPECT_EQ(thread.lastAuthorName, "carol");
        EXPECT_EQ(thread.preview, "Unasked reply");
        EXPECT_EQ(thread.unread, 1);
        // The forum starts with 2 unread, as the malformed scenario below confirms, and the
        // unasked reply adds one.
        EXPECT_EQ(forumUnread("1"), 3);
    }
    session.reset();
    events.clear();
    ForumsBoard board;
    ASSERT_TRUE(board.start({ "--scenario", "malformed" }));
    makeSession(board.port());
    session->connect();
    // Until the conferences are loaded this is -1, so the checks below cannot run too early. They
    // expect what a plain login gives: 20 rows with 1044 on top, 45 threads and 2 unread.
    ASSERT_TRUE(waitUntil([&] { return forumUnread("3") == 7; }));
    EXPECT_EQ(session->threads().size(), 20);
    EXPECT_EQ(session->threads().at(0).id, "1044");
    EXPECT_EQ(session->totalThreads(), 45);
    EXPECT_EQ(forumUnread("1"), 2);
    EXPECT_TRUE(session->isForumsConnected());
}

TEST_F(ForumsBoardPeerTest, PhrasesMarkerAndFramesSplitIntoSingleBytesStillWork)
{
    // Both passwords are tried because the answers to a good and to a bad login must each be
    // recognised when they arrive in pieces.
    for (const char* password : { "secret", "wrong" }) {
        SCOPED_TRACE(password);
        ForumsBoard board;
        ASSERT_TRUE(board.start());
        const quint16 port = unusedPort();
        QProcess socat;
        tavren::endsWithTest(socat);
        // Its notices on standard error say when it listens; without `fork` it takes one connection only,
        // so it cannot be probed with a connection of the test's own.
        socat.start("socat",
            { "-d", "-d", "-b", "1", "TCP-LISTEN:" + QString::number(port) + ",bind=127.0.0.1,reuseaddr",
                "TCP:127.0.0.1:" + QString::number(board.port()) });
        ASSERT_TRUE(socat.waitForStarted());
        QByteArray notices;
        // The wait also ends when socat stops, so a relay that could not start fails at once and
        // shows its notices instead of using up the whole bound.
        ASSERT_TRUE(waitUntil([&] {
            notices += socat.readAllStandardError();
            return notices.contains(" listening on ") || socat.state() != QProcess::Running;
        }));
        ASSERT_EQ(socat.state(), QProcess::Running) << notices.toStdString();
        // The session is given the relay's port; with the board's own port nothing would be split.
        makeSession(port, false, password);
        session->connect();
        if (QString(password) == "secret") {
            ASSERT_TRUE(listed(20));
            EXPECT_EQ(session->conferences().size(), 2);
        } else {
            ASSERT_TRUE(waitUntil([&] { return session->connectionError().has_value(); }));
            EXPECT_EQ(session->connectionError(), ForumsSession::loginFailedText);
        }
        // Closing the session ends the relay's single connection. Then socat is asked to stop and
        // given up to 5 s, since a QProcess destroyed while running kills its process.
        session.reset();
        socat.terminate();
        socat.waitForFinished(5000);
    }
}

TEST_F(ForumsBoardPeerTest, ForumsOverTlsPinTheBoardsCertificate)
{
    TestCertificates certificates;
    // The certificate signs itself and names the address the session connects to.
    std::optional<CertificateFiles> leaf = certificates.selfSignedLeaf("board", { "127.0.0.1" });
    ASSERT_TRUE(leaf);
    ForumsBoard board;
    ASSERT_TRUE(board.start({ "--cert", leaf->certificate, "--key", leaf->key }));
    makeSession(board.port(), true);
    session->connect();
    ASSERT_TRUE(listed(20));
    // The settings file is in a new temporary directory, so a record found here can only come from
    // this login. Boards are looked up by host, and the pins within a record by host and port.
    std::optional<CertificateTrust::Board> record = trust.board("127.0.0.1");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pins.value(CertificateTrust::pinKey("127.0.0.1", board.port())),
        CertificateTrust::fingerprint(leaf->load()));
}

TEST(ForumsProbe, LogsIntoTheScriptedBoardPrintsWhatArrivesAndQuitsPolitely)
{
    ForumsBoard board;
    ASSERT_TRUE(board.start());
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS"); // no keyring: the password comes from standard input
    // An empty configuration directory keeps the result the same on each machine; it has to
    // outlive the probe, which is why it is a local of the test.
    QTemporaryDir settings; // nor the settings this machine's user chose
    environment.insert("XDG_CONFIG_HOME", settings.path());
    probe.setProcessEnvironment(environment);
    tavren::endsWithTest(probe);
    probe.start(TAVREN_FORUMS_PROBE, { "127.0.0.1", QString::number(board.port()), "alice" });
    ASSERT_TRUE(probe.waitForStarted());
    probe.write("secret\n");
    QByteArray output;
    // Reading empties the channel and a line may arrive in parts, so the output is gathered over
    // the polls and searched as a whole.
    ASSERT_TRUE(waitUntil([&] {
        output += probe.readAllStandardOutput();
        return output.contains("threads 20 of 45");
    }));
    EXPECT_TRUE(output.contains("state connected=true"));
    // QJsonObject keeps its keys sorted, so an event with conferences can be known by its opening
    // characters.
    EXPECT_TRUE(output.contains("event {\"conferences\""));
    probe.write("forum 3\n");
    ASSERT_TRUE(waitUntil([&] {
        output += probe.readAllStandardOutput();
        // The output gathered so far is searched too, but its "threads 20 of 45" does not contain
        // this text, so a match means that forum 3 was listed.
        return output.contains("threads 2 of 2");
    }));
    probe.closeWriteChannel(); // end of input quits politely
    // The exit code means something only once the process has ended, so its state is awaited
    // first.
    ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; }));
    EXPECT_EQ(probe.exitCode(), 0);
    EXPECT_FALSE(board.requests("logoff").isEmpty());
}

} // namespace
