// The mail session over the real Telnet client against the scripted mail board, and the developer probe.

#include "BoardMailSession.h"
#include "MailBoardProcess.h"

#include "EndsWithTest.h"
#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QJsonArray>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

// Port 0 lets the system pick a free port. Once the server is gone nothing listens there, so a
// connection to the returned number is refused.
quint16 unusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// Expected frames are compared as parsed objects, so the order of keys in the text does not
// matter. Text that does not parse gives an empty object.
QJsonObject object(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// The board and the network are real, but timers run on two manual clocks: `clock` drives the
// session, `clientClock` the Telnet client below it. Tests therefore use `waitUntil` for what the
// board does and `advance` for what a timer does; neither can stand in for the other.
class MailBoardPeerTest : public testing::Test {
protected:
    // Replaces any earlier session and points `transport` at the new one's. The default password
    // is the one the board accepts.
    void makeSession(quint16 port, const QString& password = "secret")
    {
        session = boardMailSession(port, { trust, defaults, clientClock, clock }, password, &transport);
        // Types are kept in order of arrival. A test can wait for the type that answers its last
        // request and then check what the earlier answers left in the session.
        QObject::connect(session.get(), &MailSession::eventReceived,
            [this](const QJsonObject& event) { events.append(event.value("type").toString()); });
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    TelnetBoardTransport* transport = nullptr;
    std::unique_ptr<MailSession> session;
    QStringList events;
};

TEST_F(MailBoardPeerTest, LogsInAsTheMailFrontEndAndSpeaksPackets)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    makeSession(board.port());
    // Queued before `connect`, so that the action is in place when the board's first answer runs
    // the queue.
    session->onConnected.append([this] { session->loadInbox(); });
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return events.contains("emailList"); }));
    EXPECT_TRUE(session->isMailConnected());
    EXPECT_EQ(session->unreadEmailCount(), 2);
    EXPECT_TRUE(board.hasRecord("ttype", "TAVREN-MAIL"));
    EXPECT_TRUE(board.hasRecord("passwordMatches", true));
    // The user list is requested ahead of the inbox: the session sends its own first request
    // before the queued actions run.
    EXPECT_EQ(board.frames().mid(0, 2),
        (QList<QJsonObject> {
            object(R"({"type":"userList"})"), object(R"({"type":"inbox","threaded":false})") }));

    std::optional<QByteArray> raw;
    // The raw source and the upload token are requested together, so both answers are outstanding
    // at once and each must find its own callback.
    session->fetchRawSource(101, [&](std::optional<QByteArray> bytes) { raw = bytes; });
    std::optional<MailUploadToken> token;
    session->requestUploadToken([&](std::optional<MailUploadToken> t) { token = t; });
    ASSERT_TRUE(waitUntil([&] { return raw && token; }));
    EXPECT_TRUE(raw->startsWith("From: bob\r\n"));
    EXPECT_TRUE(raw->contains("Subject: Message 101"));
    EXPECT_EQ(token->token, "TOKEN-1");
    EXPECT_EQ(token->url, QString("https://127.0.0.1:2302/upload"));

    session->disconnect();
    // The quit frame goes out first and the connection closes after this delay. Session time moves
    // only by hand, so without this step the board would never record "closed".
    clock.advance(MailSession::quitCloseDelay);
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("closed"); }));
    EXPECT_EQ(board.frames().last(), object(R"({"type":"quit"})"));
    EXPECT_FALSE(session->isReconnecting());
}

TEST_F(MailBoardPeerTest, ARefusedLoginShowsTheSentenceAndIsNotRetried)
{
    // Both scenarios must end alike: one sentence, a closed transport and no further attempt.
    for (const char* scenario : { "mail", "stray" }) {
        SCOPED_TRACE(scenario);
        MailBoardProcess board;
        ASSERT_TRUE(board.start({ "--scenario", scenario }));
        makeSession(board.port(), "wrong");
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return session->connectionError().has_value(); }));
        EXPECT_EQ(*session->connectionError(), MailSession::loginFailedText);
        EXPECT_FALSE(transport->isConnected());
        // Longer than any wait in the schedule, so a retry that was wrongly planned would show up
        // as a second connection.
        clock.advance(10min);
        clientClock.advance(1min);
        EXPECT_FALSE(session->isReconnecting());
        EXPECT_EQ(board.connections(), 1);
    }
}

TEST_F(MailBoardPeerTest, QuitBeforePacketModeIsTypedAsText)
{
    MailBoardProcess board;
    // In this scenario the marker never comes, which holds the session in its text phase after the
    // login.
    ASSERT_TRUE(board.start({ "--scenario", "nomarker" }));
    makeSession(board.port());
    session->connect();
    // Connecting is asynchronous. Waiting for the password record makes sure the login is over
    // before the quit is typed.
    ASSERT_TRUE(
        waitUntil([&] { return board.hasRecord("passwordMatches", true) && transport->isConnected(); }));
    session->disconnect();
    ASSERT_TRUE(waitUntil([&] { return board.hasRecord("raw"); }));
    // Before packet mode the board reads plain text, so the farewell is a typed line ending in a
    // carriage return, not a JSON frame.
    EXPECT_TRUE(board.hasRecord("raw", "QUIT\r"));
}

TEST_F(MailBoardPeerTest, ALostConnectionIsReconnectedOnTheSchedule)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start({ "--scenario", "drop-first" }));
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
    EXPECT_EQ(session->reconnectAttempt(), 1);
    EXPECT_FALSE(session->isMailConnected());
    // Checks both sides of the limit: with a first wait of 2 s, nothing may connect at 1999 ms,
    // and the last millisecond starts the attempt.
    clock.advance(MailSession::reconnectDelay(1) - 1ms);
    EXPECT_EQ(board.connections(), 1);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
    EXPECT_FALSE(session->isReconnecting());
    // The board's first answer, not the mere connection, puts the attempt counter back to 0.
    EXPECT_EQ(session->reconnectAttempt(), 0);
    EXPECT_EQ(board.connections(), 2);
}

TEST_F(MailBoardPeerTest, TheClientsMarkerWaitCountsAsALoss)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start({ "--scenario", "nomarker" }));
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return transport->isConnected(); }));
    // This limit belongs to the Telnet client and runs on its clock. The session sees the result
    // as a lost connection and plans the retry on its own clock, which is why both have to be
    // moved.
    clientClock.advance(TelnetClient::markerGiveUpDelay);
    ASSERT_TRUE(waitUntil([&] { return session->isReconnecting(); }));
    clock.advance(MailSession::reconnectDelay(1));
    ASSERT_TRUE(waitUntil([&] { return board.connections() == 2; }));
    EXPECT_EQ(session->reconnectAttempt(), 1); // no "unreadCount" yet: the schedule goes on
}

TEST_F(MailBoardPeerTest, ARefusedPortGoesThroughTheWholeScheduleAndGivesUp)
{
    makeSession(unusedPort());
    session->connect();
    for (int attempt = 1; attempt <= MailSession::maxReconnectAttempts; ++attempt) {
        SCOPED_TRACE(attempt);
        // The refusal arrives through the event loop. Advancing before the attempt is counted
        // would move time while no wait is pending, and the loop would fall out of step.
        ASSERT_TRUE(waitUntil([&] { return session->reconnectAttempt() == attempt; }));
        clock.advance(MailSession::reconnectDelay(attempt));
    }
    // The advance for the last attempt starts one more connection; its refusal, with no attempt
    // left, turns into the final sentence.
    ASSERT_TRUE(waitUntil([&] { return session->connectionError().has_value(); }));
    EXPECT_EQ(*session->connectionError(), "Couldn't reach Board. Try again later.");
    EXPECT_FALSE(session->isReconnecting());
}

TEST_F(MailBoardPeerTest, EveryEventOfTheBoardFillsTheSession)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    makeSession(board.port());
    session->connect();
    // The user list is asked for after the first answer and arrives later, so being connected is
    // not enough to check it.
    ASSERT_TRUE(waitUntil([&] { return session->isMailConnected() && !session->knownUsers().isEmpty(); }));
    EXPECT_EQ(session->knownUsers(), (QStringList { "alice", "bob", "carol" }));
    // The requests go out without waiting in between. The answer to the last one,
    // "emailSettingsSaved", serves as the sign that the earlier answers have been handled too.
    session->sendCommand("folders");
    session->loadThread(5);
    session->sendCommand("getAccountStatus");
    session->sendEmail("bob@x.org", "Hi", "Hello");
    session->requestEmailAccess();
    session->loadEmailSettings();
    session->saveEmailSettings("", false);
    ASSERT_TRUE(waitUntil([&] { return events.contains("emailSettingsSaved"); }));
    EXPECT_EQ(session->customFolders(), (QList<MailFolder> { { "archive", 0 }, { "Work", 3 } }));
    EXPECT_EQ(session->threadEmails().size(), 2);
    EXPECT_EQ(session->selectedThreadId(), 5);
    EXPECT_TRUE(session->isPollingAccountStatus());
    EXPECT_TRUE(session->canRequestAccess() == false); // the granted request came after the status
    EXPECT_TRUE(session->emailAccessDenied());
    EXPECT_EQ(session->lastSendError(), ""); // the access result's empty message replaced the send error
    EXPECT_EQ(session->emailSettingsMailDomain(), "board.example");
    EXPECT_EQ(session->mailUsage(), (MailUsage { 12, 34567, 1048576 }));
    session->deleteFolder("Work");
    // Opens message 7, whose HTML refers to two inline images by "cid:". Their bytes arrive in
    // packets of their own after the message.
    session->markRead(7);
    // The message is selected before its images are complete, so the wait also covers the empty
    // list of pending images and the replacement of the last "cid:".
    ASSERT_TRUE(waitUntil([&] {
        return session->selectedEmail() && session->selectedEmail()->id == 7
            && session->pendingInlineImages().isEmpty()
            && !session->selectedEmail()->htmlBody->contains("cid:");
    }));
    // Each reference becomes a data URL with its own media type and bytes; a mix-up of the two
    // images would show here.
    EXPECT_EQ(*session->selectedEmail()->htmlBody,
        "<img src=\"data:image/png;base64," + QByteArray("PNG-ONE").toBase64()
            + "\"><img src=\"data:image/gif;base64," + QByteArray("GIF-TEN").toBase64() + "\">");
    EXPECT_EQ(session->customFolders(), (QList<MailFolder> { { "archive", 0 } }));
}

TEST_F(MailBoardPeerTest, ARawSourceTheBoardSendsForAnotherMessageAnswersNobodyElse)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    makeSession(board.port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
    bool answered = false;
    // The board answers this request with message 998. The session stores that source under the id
    // it came with and must not hand it to the caller who asked for 999.
    session->fetchRawSource(999, [&](std::optional<QByteArray>) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return session->rawSourceId() == 998; }));
    EXPECT_FALSE(answered);
    EXPECT_TRUE(session->rawSourceData()->contains("Subject: Message 998"));
    session->disconnect(); // the waiting caller gets its one answer
    EXPECT_TRUE(answered);
}

// Writes `count` small messages in mbox form, each opened by a "From " line and closed by an empty
// one. Numbers start at 0, so 120 messages run from M0 to M119, each with its own Message-ID. The
// path is empty if the file cannot be opened.
QString importArchive(const QTemporaryDir& dir, int count)
{
    const QString path = dir.filePath("import.mbox");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int n = 0; n < count; ++n)
        file.write("From x@y.org Mon Jan  1 00:00:00 2024\nFrom: x@y.org\nSubject: M" + QByteArray::number(n)
            + "\nMessage-ID: <" + QByteArray::number(n) + "@y.org>\n\nBody\n\n");
    return path;
}

TEST_F(MailBoardPeerTest, AnImportGoesInWhetherTheBoardAnswersAtOnceOrLate)
{
    // The time of the board's answer must not change what is sent: both modes expect the same
    // frames in the same order.
    for (const char* mode : { "at-once", "late" }) {
        SCOPED_TRACE(mode);
        MailBoardProcess board;
        ASSERT_TRUE(board.start({ "--import-result", mode }));
        makeSession(board.port());
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
        session->importMboxStreaming(importArchive(dir, 120), { "Imported" });
        ASSERT_TRUE(waitUntil([&] { return !session->isImporting(); }));
        EXPECT_FALSE(session->importStoppedMessage());
        QStringList kinds;
        // Each import frame is noted with the size of its "emails" array. Frames without one count
        // as 0, as with "importBegin" and "importFinalize".
        for (const QJsonObject& frame : board.frames())
            if (frame.value("type").toString().startsWith("import"))
                kinds.append(frame.value("type").toString() + ":"
                    + QString::number(frame.value("emails").toArray().size()));
        // Batches hold up to 50 messages, so 120 are split into 50, 50 and 20.
        EXPECT_EQ(kinds,
            (QStringList {
                "importBegin:0", "importRaw:50", "importRaw:50", "importRaw:20", "importFinalize:0" }));
        // The message bodies travel as binary packets beside the batch frames, one for each
        // message.
        int binaries = 0;
        for (const QJsonObject& record : board.records())
            binaries += record.contains("binary");
        EXPECT_EQ(binaries, 120);
        EXPECT_TRUE(events.contains("importFinalized"));
        session->disconnect();
    }
}

TEST_F(MailBoardPeerTest, ABoardThatStopsOrNeverAnswersEndsTheImport)
{
    {
        MailBoardProcess board;
        ASSERT_TRUE(board.start({ "--import-result", "error" }));
        makeSession(board.port());
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
        session->importMboxStreaming(importArchive(dir, 200), { "Imported" });
        ASSERT_TRUE(waitUntil([&] { return !session->isImporting(); }));
        EXPECT_EQ(session->importStoppedMessage(), "Mailbox full");
        int raws = 0;
        for (const QJsonObject& frame : board.frames())
            raws += frame.value("type") == "importRaw";
        // 200 messages would need four batches of 50. The error stops the import after the second,
        // so the other two are never sent.
        EXPECT_EQ(raws, 2);
        session->disconnect();
    }
    // Held by pointer so that the board can be ended in the middle of the test while the session
    // lives on.
    auto board = std::make_unique<MailBoardProcess>();
    ASSERT_TRUE(board->start({ "--import-result", "never" }));
    makeSession(board->port());
    session->connect();
    ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
    session->importMboxStreaming(importArchive(dir, 120), { "Imported" });
    // Makes sure a batch is really awaiting its result; ending the board earlier would test a
    // different moment of the import.
    ASSERT_TRUE(waitUntil([&] { return session->isWaitingForImportResult(); }));
    board.reset(); // the board goes away with the batch unanswered
    ASSERT_TRUE(waitUntil([&] { return !session->isImporting(); }));
    EXPECT_EQ(session->importStoppedMessage(), "The connection to the board was lost. The import stopped.");
    // The progress text must go with the import, or it would still show a step that no longer
    // runs.
    EXPECT_EQ(session->importProgress(), "");
}

// The probe's environment: no keyring (the password comes from standard input) and settings of its own, so
// that what the user chose on this machine (conversations on) is not what the probe sends.
QProcessEnvironment probeEnvironment(const QTemporaryDir& settings)
{
    // Starts from the full environment, so that the probe still finds its libraries and search
    // paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    environment.insert("XDG_CONFIG_HOME", settings.path());
    return environment;
}

TEST(MailProbe, LogsIntoTheScriptedBoardAndPrintsWhatArrives)
{
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    QProcess probe;
    QTemporaryDir settings;
    probe.setProcessEnvironment(probeEnvironment(settings));
    tavren::endsWithTest(probe);
    probe.start(TAVREN_MAIL_PROBE, { "127.0.0.1", QString::number(board.port()), "alice" });
    ASSERT_TRUE(probe.waitForStarted());
    // The first input line is the password; the lines written later on the same channel are
    // commands.
    probe.write("secret\n");
    QByteArray output;
    // Output is collected over many polls, because a single read may end in the middle of a line.
    ASSERT_TRUE(waitUntil([&] {
        output += probe.readAllStandardOutput();
        return output.contains("event {\"emails\":");
    }));
    EXPECT_TRUE(output.contains("state connected=true"));
    EXPECT_TRUE(output.contains("event {\"count\":2,\"type\":\"unreadCount\"}"));
    probe.write("raw 100\nfolder Work\n");
    // The two commands leave their traces in different processes: "raw" in the probe's output and
    // "folder" in the board's frames. Both have to be awaited.
    ASSERT_TRUE(waitUntil([&] {
        output += probe.readAllStandardOutput();
        return output.contains("raw 100 ")
            && board.frames().contains(object(R"({"type":"folder","name":"Work","threaded":false})"));
    }));
    probe.closeWriteChannel(); // end of input quits politely
    ASSERT_TRUE(probe.waitForFinished(10000));
    EXPECT_EQ(probe.exitCode(), 0);
    // The probe may have exited before the board's record of the last frame is read here, so this
    // is awaited as well.
    EXPECT_TRUE(waitUntil([&] { return board.frames().last() == object(R"({"type":"quit"})"); }));
}

TEST(MailProbe, ImportsAnArchiveAndPrintsTheProgress)
{
    QTemporaryDir dir;
    // The archive lies in the directory that also holds the probe's settings; it is complete on
    // disk before the probe starts.
    const QString archive = importArchive(dir, 120);
    MailBoardProcess board;
    ASSERT_TRUE(board.start());
    QProcess probe;
    probe.setProcessEnvironment(probeEnvironment(dir));
    tavren::endsWithTest(probe);
    probe.start(
        TAVREN_MAIL_PROBE, { "127.0.0.1", QString::number(board.port()), "alice", "--import", archive });
    ASSERT_TRUE(probe.waitForStarted());
    probe.write("secret\n");
    probe.closeWriteChannel(); // the import, not the input, ends the probe
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0);
    const QString output = QString::fromUtf8(probe.readAllStandardOutput());
    // Each text is matched together with its line feed, so it must end its line and not merely
    // begin a longer one.
    for (const char* line :
        { "scan found 120 messages: Imported=120", "import Preparing...", "import Imported 50...",
            "import Imported 100...", "import Finalizing (building search index)...", "import finished" })
        EXPECT_TRUE(output.contains(QString(line) + "\n")) << line << "\n" << output.toStdString();
    int raws = 0;
    for (const QJsonObject& frame : board.frames())
        raws += frame.value("type") == "importRaw";
    // As through the session itself, 120 messages make three batches.
    EXPECT_EQ(raws, 3);
}

} // namespace
