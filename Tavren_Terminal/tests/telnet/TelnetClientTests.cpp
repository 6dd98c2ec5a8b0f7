#include "TelnetClientFixture.h"

#include "connections/PacketClient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tavren;
using namespace tavren::telnet;
using namespace tavren::test;
using Kind = FakeBoardSession::TelnetEvent::Kind;

namespace {

QByteArray environVar(int kind, const QByteArray& name, const QByteArray& value)
{
    return bytes({ kind }) + name + bytes({ VALUE }) + value;
}

QByteArray environAnswer(const QByteArray& variables)
{
    return bytes({ IAC, SB, NEW_ENVIRON, IS }) + variables + bytes({ IAC, SE });
}

QByteArray clientVariable()
{
    return environVar(USERVAR, "TAVREN_CLIENT", TelnetClient::clientDescription().toUtf8());
}

} // namespace

// MARK: negotiation

TEST_F(TelnetClientTest, AnswersEachRequestByTheNegotiationRules)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    struct Rule {
        QByteArray request;
        QByteArray answer;
    };
    const Rule rules[] = {
        { bytes({ IAC, WILL, BINARY }), bytes({ IAC, DO, BINARY }) },
        { bytes({ IAC, WILL, ECHO }), bytes({ IAC, DO, ECHO }) },
        { bytes({ IAC, WILL, SGA }), bytes({ IAC, DO, SGA }) },
        { bytes({ IAC, WILL, 5 }), bytes({ IAC, DONT, 5 }) },
        { bytes({ IAC, WILL, TTYPE }), bytes({ IAC, DONT, TTYPE }) },
        { bytes({ IAC, DO, BINARY }), bytes({ IAC, WILL, BINARY }) },
        { bytes({ IAC, DO, TTYPE }), bytes({ IAC, WILL, TTYPE }) },
        { bytes({ IAC, DO, ECHO }), bytes({ IAC, WONT, ECHO }) },
        { bytes({ IAC, DO, SGA }), bytes({ IAC, WONT, SGA }) },
        { bytes({ IAC, DO, 200 }), bytes({ IAC, WONT, 200 }) },
        // Only a change of state is answered: turning off an option that is on is acknowledged once, a
        // request for the state an option already has is not answered, a refusal is repeated.
        { bytes({ IAC, WONT, ECHO }), bytes({ IAC, DONT, ECHO }) },
        { bytes({ IAC, WONT, ECHO }), {} },
        { bytes({ IAC, DONT, BINARY }), bytes({ IAC, WONT, BINARY }) },
        { bytes({ IAC, DONT, 200 }), {} },
        { bytes({ IAC, DO, TTYPE }), {} },
        { bytes({ IAC, WILL, SGA }), {} },
        { bytes({ IAC, WILL, 5 }), bytes({ IAC, DONT, 5 }) },
        { bytes({ IAC, DO, BINARY }), bytes({ IAC, WILL, BINARY }) },
    };
    QByteArray requests, answers;
    for (const Rule& rule : rules) {
        requests += rule.request;
        answers += rule.answer;
    }
    session->send(requests);
    EXPECT_EQ(show(receivedByBoard(session, answers.size())), show(answers));
    EXPECT_TRUE(received.isEmpty());
}

// A board that answers each of our answers with the same request (an acknowledgement) must not keep the
// negotiation going: with option state it ends after one round.
TEST_F(TelnetClientTest, NegotiationWithAnAcknowledgingBoardEnds)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    int rounds = 0;
    QObject::connect(session, &FakeBoardSession::telnetEventReceived, session,
        [session, &rounds](const FakeBoardSession::TelnetEvent& event) {
            ++rounds;
            // The request that agrees with what the client just said.
            static const std::uint8_t echoOf[] = { DO, DONT, WILL, WONT }; // for WILL WONT DO DONT
            if (event.kind <= Kind::Dont)
                session->sendCommand(echoOf[int(event.kind)], event.option);
        });
    session->send(bytes(
        { IAC, WILL, ECHO, IAC, WILL, SGA, IAC, WILL, 7, IAC, DO, TTYPE, IAC, DO, BINARY, IAC, DO, 9 }));
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return rounds >= 6; }));
    settle(std::chrono::milliseconds(200));
    // One answer per request, and the board's acknowledgements draw no further answer.
    EXPECT_EQ(rounds, 6);
    EXPECT_TRUE(client.isConnected());
}

TEST_F(TelnetClientTest, TerminalTypeFollowsTheModeRanks)
{
    // Each row also sets every flag of lower rank, so the row's own flag must win over all of them.
    struct Rank {
        std::function<void(TelnetClient&)> set;
        const char* name;
    };
    const Rank ranks[] = {
        { [](TelnetClient& c) { c.gameLaunch = "LORD"; }, "TAVREN-GAME/LORD" },
        { [](TelnetClient& c) { c.isChatOnly = true; }, "TAVREN-CHAT" },
        { [](TelnetClient& c) { c.isMailOnly = true; }, "TAVREN-MAIL" },
        { [](TelnetClient& c) { c.isForumsOnly = true; }, "TAVREN-FORUMS" },
        { [](TelnetClient& c) { c.isClubOnly = true; }, "TAVREN-CLUB" },
        { [](TelnetClient& c) { c.isRegisterOnly = true; }, "TAVREN-REGISTER" },
        { [](TelnetClient& c) { c.isStatusOnly = true; }, "TAVREN-STATUS" },
        { [](TelnetClient&) {}, "TAVREN-TERMINAL" },
    };
    const int count = int(std::size(ranks));
    for (int rank = 0; rank < count; ++rank) {
        TelnetClient c;
        for (int lower = rank; lower < count; ++lower)
            ranks[lower].set(c);
        EXPECT_EQ(c.terminalTypeName().toStdString(), ranks[rank].name);
        EXPECT_EQ(
            c.terminalTypeAnswer(), bytes({ IAC, SB, TTYPE, IS }) + ranks[rank].name + bytes({ IAC, SE }));
    }
}

TEST_F(TelnetClientTest, EveryTerminalTypeRequestGetsTheSameName)
{
    client.gameLaunch = "tw2002";
    client.isChatOnly = true;
    board.respondsLikeTavrenBoard = true;
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    session->sendDo(TTYPE); // answered WILL, which the board follows with SEND
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->terminalTypes().size() == 1; }));
    session->requestTerminalType();
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->terminalTypes().size() == 2; }));
    EXPECT_EQ(session->terminalTypes(), QList<QByteArray>({ "TAVREN-GAME/tw2002", "TAVREN-GAME/tw2002" }));
}

TEST_F(TelnetClientTest, NewEnvironAnswerHasTheExactLayout)
{
    struct Row {
        const char* name;
        std::optional<QString> user;
        std::optional<QString> password;
        bool guidelines;
        QByteArray variables;
    };
    const Row rows[] = {
        { "login", "bob", "pw", false,
            environVar(VAR, "USER", "bob") + environVar(USERVAR, "PASSWORD", "pw") + clientVariable() },
        { "login and guidelines", "bob", "pw", true,
            environVar(VAR, "USER", "bob") + environVar(USERVAR, "PASSWORD", "pw")
                + environVar(USERVAR, "TAVREN_GUIDELINES", "1") + clientVariable() },
        { "empty strings count as set", "", "", false,
            environVar(VAR, "USER", "") + environVar(USERVAR, "PASSWORD", "") + clientVariable() },
        { "user name only", "bob", std::nullopt, true,
            environVar(USERVAR, "TAVREN_GUIDELINES", "1") + clientVariable() },
        { "password only", std::nullopt, "pw", false, clientVariable() },
        { "nothing", std::nullopt, std::nullopt, false, clientVariable() },
        // Bytes 0-3 would start a new VAR/VALUE/USERVAR field on the board's side: they go behind ESC.
        { "control bytes escaped",
            QString::fromLatin1("a\x01"
                                "b",
                3),
            QString::fromLatin1("\x00\x02\x03z", 4), false,
            environVar(VAR, "USER", bytes({ 'a', ESC, 1, 'b' }))
                + environVar(USERVAR, "PASSWORD", bytes({ ESC, 0, ESC, 2, ESC, 3, 'z' }))
                + clientVariable() },
        { "other bytes unchanged", QString::fromUtf8("jörg\x04"), "p w\x7f", false,
            environVar(VAR, "USER", QString::fromUtf8("jörg\x04").toUtf8())
                + environVar(USERVAR, "PASSWORD", "p w\x7f") + clientVariable() },
    };
    for (const Row& row : rows) {
        TelnetClient c;
        c.autoLoginUsername = row.user;
        c.autoLoginPassword = row.password;
        c.setGuidelinesLookup([&] { return row.guidelines; });
        EXPECT_EQ(show(c.newEnvironAnswer()), show(environAnswer(row.variables))) << row.name;
    }
}

// Over the wire, a board that reads NEW-ENVIRON by the rules gets back exactly the strings that were set.
TEST_F(TelnetClientTest, BoardReadsTheLoginBackUnchanged)
{
    const QString user = QString::fromLatin1("ev\x03il\x00"
                                             "x",
        7);
    const QString password = QString::fromLatin1("pa\x01ss\x02", 6);
    client.autoLoginUsername = user;
    client.autoLoginPassword = password;
    board.respondsLikeTavrenBoard = true;
    board.greeting = bytes({ IAC, DO, NEW_ENVIRON });
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->environVariables().has_value(); }));
    using Var = FakeBoardSession::EnvironVariable;
    const QList<Var> expected = {
        { VAR, "USER", user.toUtf8() },
        { USERVAR, "PASSWORD", password.toUtf8() },
        { USERVAR, "TAVREN_CLIENT", TelnetClient::clientDescription().toUtf8() },
    };
    EXPECT_EQ(*session->environVariables(), expected);
    EXPECT_TRUE(session->hasEvent(Kind::Will, NEW_ENVIRON));
    EXPECT_EQ(detected, 1);
}

TEST_F(TelnetClientTest, DoNewEnvironIsAnsweredByLoginOrGuidelinesAndAlwaysReported)
{
    struct Row {
        std::optional<QString> user;
        std::optional<QString> password;
        bool guidelines;
        int answer;
    };
    const Row rows[] = {
        { "u", "p", false, WILL },
        { std::nullopt, std::nullopt, true, WILL },
        { "u", std::nullopt, false, WONT },
        { std::nullopt, std::nullopt, false, WONT },
    };
    for (const Row& row : rows) {
        // Each row on a connection of its own: an agreed option is not agreed again.
        FakeBoardSession* session = connectClient();
        ASSERT_TRUE(session);
        client.autoLoginUsername = row.user;
        client.autoLoginPassword = row.password;
        guidelinesAccepted = row.guidelines;
        const int before = detected;
        client.processIncoming(bytes({ IAC, DO, NEW_ENVIRON }));
        // Posted: it runs after the chunk is processed, never inside it.
        EXPECT_EQ(detected, before);
        QByteArray got = receivedByBoard(session, 3);
        EXPECT_EQ(show(got.right(3)), show(bytes({ IAC, row.answer, NEW_ENVIRON })));
        EXPECT_TRUE(FakeBoard::waitUntil([&] { return detected == before + 1; }));
    }
}

TEST_F(TelnetClientTest, WindowSizeDoublesEvery255AndClamps)
{
    struct Row {
        int width, height;
        QByteArray size;
    };
    const Row rows[] = {
        { 80, 24, bytes({ 0, 80, 0, 24 }) },
        { 255, 24, bytes({ 0, 255, 255, 0, 24 }) },
        { 65280, 255, bytes({ 255, 255, 0, 0, 255, 255 }) },
        { 65535, 65535, bytes({ 255, 255, 255, 255, 255, 255, 255, 255 }) },
        { 70000, -3, bytes({ 255, 255, 255, 255, 0, 0 }) },
    };
    for (const Row& row : rows)
        EXPECT_EQ(show(TelnetClient::windowSizeFrame(row.width, row.height)),
            show(bytes({ IAC, SB, NAWS }) + row.size + bytes({ IAC, SE })))
            << row.width << "x" << row.height;
}

TEST_F(TelnetClientTest, DoNawsEnablesSizeReports)
{
    client.terminalWidth = 255;
    client.terminalHeight = 50;
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    EXPECT_FALSE(client.nawsEnabled());
    session->sendDo(NAWS);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->windowSizes().size() == 1; }));
    EXPECT_TRUE(client.nawsEnabled());
    EXPECT_TRUE(session->hasEvent(Kind::Will, NAWS));
    client.sendWindowSize(132, 65280);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return session->windowSizes().size() == 2; }));
    EXPECT_EQ(session->windowSizes(), (QList<QPair<int, int>> { { 255, 50 }, { 132, 65280 } }));
}

// One board opening, cut at every byte: the same data reaches the owner and the same answers the board.
TEST_F(TelnetClientTest, NegotiationSplitAtEveryByteGivesTheSameResult)
{
    client.autoLoginUsername = "bob";
    client.autoLoginPassword = "pw";
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    const QByteArray stream = QByteArray("hi")
        + bytes({ IAC, DO, TTYPE, IAC, SB, TTYPE, SEND, IAC, SE, 'x', IAC, IAC, 'y' })
        + bytes(
            { IAC, DO, NAWS, IAC, WILL, ECHO, IAC, SB, NEW_ENVIRON, SEND, VAR, 'U', 'S', 'E', 'R', IAC, SE })
        + bytes({ IAC, 241 }) + "end";
    const QByteArray data = QByteArray("hix") + bytes({ 255 }) + "yend";
    const QByteArray answers = bytes({ IAC, WILL, TTYPE }) + client.terminalTypeAnswer()
        + bytes({ IAC, WILL, NAWS }) + TelnetClient::windowSizeFrame(80, 24) + bytes({ IAC, DO, ECHO })
        + client.newEnvironAnswer();
    // Once the options are agreed, the same requests again draw only the subnegotiation answers.
    const QByteArray repeatAnswers = client.terminalTypeAnswer() + client.newEnvironAnswer();

    qsizetype boardTotal = 0;
    for (qsizetype cut = 0; cut < stream.size(); ++cut) {
        received.clear();
        client.processIncoming(stream.left(cut));
        client.processIncoming(stream.mid(cut));
        EXPECT_EQ(show(received), show(data)) << "cut at " << cut;
        const QByteArray& expected = cut == 0 ? answers : repeatAnswers;
        boardTotal += expected.size();
        FakeBoard::waitUntil([&] { return session->received().size() >= boardTotal; });
        EXPECT_EQ(show(session->received().right(expected.size())), show(expected)) << "cut at " << cut;
    }
    settle();
    EXPECT_EQ(session->received().size(), boardTotal);
}

TEST_F(TelnetClientTest, StraySubnegotiationFromABoardCostsAtMostItsCap)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    session->send(bytes({ IAC, SB, TTYPE, SEND }) + QByteArray(100000, 'x'));
    session->send(bytes({ IAC, SE }) + "after" + bytes({ IAC, DO, BINARY }));
    // What passes the cap is data again; the stray IAC SE behind it is dropped.
    const QByteArray expected = QByteArray(100000 - (TelnetParser::maxSubnegotiation - 1), 'x') + "after";
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return received.size() >= expected.size(); }));
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(show(receivedByBoard(session, 3)), show(bytes({ IAC, WILL, BINARY })));
}

// MARK: marker

TEST_F(TelnetClientTest, MarkerSplitAnywhereSwitchesToPassThroughInTheCompletingChunk)
{
    client.isMailOnly = true;
    const QByteArray marker = PacketClient::magic().toByteArray();
    // Behind the marker: a frame header whose bytes look like Telnet commands.
    const QByteArray packets = bytes({ IAC, DO, TTYPE, IAC, IAC, 2 });
    for (int split = 0; split < 4; ++split) {
        FakeBoardSession* session = connectClient();
        ASSERT_TRUE(session);
        received.clear();
        chunks.clear();
        client.processIncoming("Welcome " + marker.left(split));
        EXPECT_FALSE(client.isBinaryMode) << split;
        client.processIncoming(marker.mid(split) + packets);
        EXPECT_TRUE(client.isBinaryMode) << split;
        EXPECT_EQ(show(received), show("Welcome " + marker + packets)) << split;
        EXPECT_EQ(show(chunks.back()), show(marker.mid(split) + packets)) << split;
        // Nothing behind the marker was read as a request.
        client.send("!");
        EXPECT_EQ(show(receivedByBoard(session, 1)), "!") << split;
        client.processIncoming(bytes({ IAC, DO, BINARY }));
        EXPECT_EQ(show(chunks.back()), show(bytes({ IAC, DO, BINARY })));
    }
}

TEST_F(TelnetClientTest, MarkerIsTextOutsideTheMarkerModes)
{
    const std::function<void(TelnetClient&)> modes[] = {
        [](TelnetClient&) {},
        [](TelnetClient& c) { c.isClubOnly = true; },
        [](TelnetClient& c) { c.gameLaunch = "x"; },
        [](TelnetClient& c) { c.isStatusOnly = true; },
    };
    for (const auto& mode : modes) {
        TelnetClient c;
        mode(c);
        QByteArray got;
        c.onDataReceived = [&](const QByteArray& d) { got += d; };
        c.processIncoming(PacketClient::magic().toByteArray() + bytes({ IAC, IAC, 'x' }));
        EXPECT_FALSE(c.isBinaryMode);
        EXPECT_EQ(show(got), show(PacketClient::magic().toByteArray() + bytes({ IAC, 'x' })));
    }
}

TEST_F(TelnetClientTest, GiveUpCheckRunsOnlyInMarkerModesAndOnlyForItsConnection)
{
    client.setScheduler(scheduler);

    // Not armed in the other modes.
    client.isClubOnly = true;
    client.isStatusOnly = true;
    ASSERT_TRUE(connectClient());
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    client.isClubOnly = client.isStatusOnly = false;

    const std::function<void(TelnetClient&)> markerModes[] = {
        [](TelnetClient& c) { c.isChatOnly = true; },
        [](TelnetClient& c) { c.isMailOnly = true; },
        [](TelnetClient& c) { c.isForumsOnly = true; },
        [](TelnetClient& c) { c.isRegisterOnly = true; },
    };
    for (const auto& mode : markerModes) {
        client.isChatOnly = client.isMailOnly = client.isForumsOnly = client.isRegisterOnly = false;
        mode(client);
        lost = 0;
        ASSERT_TRUE(connectClient());
        ASSERT_EQ(scheduler.pendingCount(), 1u);

        // A reconnect within the time makes the first check a no-op.
        scheduler.advance(std::chrono::milliseconds(10000));
        ASSERT_TRUE(connectClient());
        ASSERT_EQ(scheduler.pendingCount(), 2u);
        scheduler.advance(std::chrono::milliseconds(10000));
        EXPECT_EQ(scheduler.pendingCount(), 1u);
        EXPECT_TRUE(client.isConnected());
        EXPECT_EQ(lost, 0);

        // The current connection's check gives up 20 seconds after it came up.
        scheduler.advance(std::chrono::milliseconds(9999));
        EXPECT_TRUE(client.isConnected());
        LogCapture log;
        scheduler.advance(std::chrono::milliseconds(1));
        EXPECT_FALSE(client.isConnected());
        EXPECT_EQ(lost, 1);
        EXPECT_TRUE(log.text().contains("[TelnetClient] no TVP magic after 20.0s — giving up"));
    }

    // Once the marker has arrived, the check does nothing.
    lost = 0;
    ASSERT_TRUE(connectClient());
    client.processIncoming(PacketClient::magic().toByteArray());
    ASSERT_TRUE(client.isBinaryMode);
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    scheduler.advance(TelnetClient::markerGiveUpDelay);
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    EXPECT_TRUE(client.isConnected());
    EXPECT_EQ(lost, 0);
}

// MARK: connection ends

TEST_F(TelnetClientTest, EndsAreReportedOnceByTheRightCallback)
{
    struct Row {
        const char* name;
        std::function<void(TelnetClient&, FakeBoardSession&)> end;
        int lost;
    };
    const Row rows[] = {
        { "end of stream", [](TelnetClient&, FakeBoardSession& s) { s.close(); }, 1 },
        // A receive error is a loss too, so that the owner's reconnect runs.
        { "connection reset", [](TelnetClient&, FakeBoardSession& s) { s.reset(); }, 1 },
        { "clean session end",
            [](TelnetClient& c, FakeBoardSession& s) {
                c.sessionEndedCleanly = true;
                s.close();
            },
            0 },
        { "reset after a clean session end",
            [](TelnetClient& c, FakeBoardSession& s) {
                c.sessionEndedCleanly = true;
                s.reset();
            },
            0 },
        { "disconnect()", [](TelnetClient& c, FakeBoardSession&) { c.disconnect(); }, 0 },
    };
    for (const Row& row : rows) {
        lost = failed = 0;
        FakeBoardSession* session = connectClient();
        ASSERT_TRUE(session);
        session->sendText("bye");
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return received.endsWith("bye"); }));
        row.end(client, *session);
        FakeBoard::waitUntil([&] { return !client.isConnected(); });
        settle(std::chrono::milliseconds(100));
        EXPECT_FALSE(client.isConnected()) << row.name;
        EXPECT_EQ(lost, row.lost) << row.name;
        EXPECT_EQ(failed, 0) << row.name;
    }
}

TEST_F(TelnetClientTest, RefusedConnectionFailsOnce)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    client.connect("127.0.0.1", port, false, false);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return failed > 0; }));
    settle();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(lost, 0);
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.wasConnected());
}

// MARK: data and sending

TEST_F(TelnetClientTest, LargeStreamArrivesWholeInBoundedReads)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    QByteArray big(3 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char('a' + i % 26);
    session->send(big);
    ASSERT_TRUE(
        FakeBoard::waitUntil([&] { return received.size() >= big.size(); }, std::chrono::seconds(20)));
    EXPECT_TRUE(received == big);
    for (const QByteArray& chunk : chunks)
        EXPECT_LE(chunk.size(), TelnetClient::maxReadSize);
}

TEST_F(TelnetClientTest, SendingWhileNotConnectedDropsAndSaysSo)
{
    LogCapture log;
    client.send("abc");
    bool done = false;
    client.sendAndWait("de", [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_TRUE(log.text().contains("[TelnetClient] send DROPPED 3 bytes — connected=false"));
    EXPECT_TRUE(log.text().contains("[TelnetClient] sendAndWait DROPPED 2 bytes — connected=false"));
}

TEST_F(TelnetClientTest, SendAndWaitResumesOnceTheBytesAreOut)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    int done = 0;
    client.sendAndWait(TelnetClient::escapeIAC(bytes({ 'a', 255, 'b' })), [&] { ++done; });
    client.sendAndWait("c", [&] { ++done; });
    EXPECT_EQ(done, 0);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return done == 2; }));
    EXPECT_EQ(show(receivedByBoard(session, 5)), show(bytes({ 'a', 255, 255, 'b', 'c' })));
    EXPECT_EQ(session->receivedData(), bytes({ 'a', 255, 'b', 'c' }));
}

TEST(TelnetClientText, EscapeIacDoublesOnly255)
{
    EXPECT_EQ(TelnetClient::escapeIAC("plain"), "plain");
    EXPECT_EQ(TelnetClient::escapeIAC(bytes({ 255 })), bytes({ 255, 255 }));
    EXPECT_EQ(TelnetClient::escapeIAC(bytes({ 1, 255, 255, 2 })), bytes({ 1, 255, 255, 255, 255, 2 }));
}

TEST(TelnetClientText, ClientDescriptionNamesBuildAndKernel)
{
    struct Row {
        const char* build;
        const char* release;
        const char* text;
    };
    for (const Row& row :
        { Row { "57", "6.1.0-18-amd64", "57 PC Linux 6.1" }, Row { "57", "5.15.3", "57 PC Linux 5.15.3" },
            Row { "112", "6.5.13-1-pve", "112 PC Linux 6.5.13" }, Row { "", "6.1", "? PC Linux 6.1" },
            Row { "9", "", "9 PC Linux 0.0" } })
        EXPECT_EQ(TelnetClient::clientDescription(row.build, row.release).toStdString(), row.text)
            << row.release;
}

// MARK: resource bounds

// A flood is taken a chunk per turn of the event loop, so timers and painting run between chunks: while
// more waits in the socket the next read is a turn handed back to the loop, here held by the test, and
// nothing is read until that turn runs, however long the loop spins meanwhile.
TEST_F(TelnetClientTest, FloodIsReadAChunkPerTurnOfTheEventLoop)
{
    std::vector<std::function<void()>> turns;
    client.setTurnScheduler([&](QObject*, std::function<void()> work) { turns.push_back(std::move(work)); });
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    qsizetype total = 0;
    qsizetype largestCall = 0;
    client.onDataReceived = [&](const QByteArray& data) {
        total += data.size();
        largestCall = std::max(largestCall, data.size());
    };
    QTimer tick;
    tick.setInterval(0);
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start();
    const qsizetype size = 8 * 1024 * 1024;
    session->send(QByteArray(size, 'z'));

    const auto turnOrEnd = [&] { return !turns.empty() || total == size; };
    ASSERT_TRUE(FakeBoard::waitUntil(turnOrEnd, std::chrono::seconds(30)));
    ASSERT_FALSE(turns.empty()) << "the flood never waited in the socket";
    const qsizetype beforeTurn = total;
    const int ticksBefore = ticks;
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return ticks >= ticksBefore + 3; }));
    EXPECT_EQ(total, beforeTurn) << "read outside its turn";

    int turnsRun = 0;
    while (!turns.empty()) {
        ASSERT_EQ(turns.size(), 1u) << "one turn at a time";
        const std::function<void()> turn = std::move(turns.front());
        turns.clear();
        const qsizetype before = total;
        turn();
        ++turnsRun;
        EXPECT_GT(total - before, 0);
        EXPECT_LE(total - before, TelnetClient::maxReadSize);
        ASSERT_TRUE(FakeBoard::waitUntil(turnOrEnd, std::chrono::seconds(30))) << total;
    }
    EXPECT_EQ(total, size);
    EXPECT_LE(largestCall, TelnetClient::maxReadSize);
    EXPECT_GT(turnsRun, 0);
}

// The same flood through the event loop's own turns arrives whole.
TEST_F(TelnetClientTest, FloodThroughTheEventLoopArrivesWhole)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    QByteArray got;
    qsizetype largestCall = 0;
    client.onDataReceived = [&](const QByteArray& data) {
        got += data;
        largestCall = std::max(largestCall, data.size());
    };
    QByteArray flood(8 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < flood.size(); ++i)
        flood[i] = char('a' + i % 23);
    session->send(flood);
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return got.size() >= flood.size(); }, std::chrono::seconds(30)));
    EXPECT_TRUE(got == flood);
    EXPECT_LE(largestCall, TelnetClient::maxReadSize);
}

namespace {

// A board that reads nothing until told to: its receive buffer is kept small, so what the client sends
// piles up on the client's side quickly.
class SilentBoard {
public:
    SilentBoard()
    {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd);
            return;
        }
        port = ntohs(address.sin_port);
        server.setSocketDescriptor(fd);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            socket = server.nextPendingConnection();
            socket->setReadBufferSize(1);
            QObject::connect(socket, &QIODevice::readyRead, [this] {
                if (reading)
                    taken += socket->readAll().size();
            });
        });
    }
    void startReading()
    {
        reading = true;
        socket->setReadBufferSize(0);
        taken += socket->readAll().size();
    }

    QTcpServer server;
    quint16 port = 0;
    QTcpSocket* socket = nullptr;
    bool reading = false;
    qint64 taken = 0;
};

} // namespace

// Requests that draw answers (here DO/DONT BINARY, each answered) from a board that never reads: the
// client stops reading while the answers wait, and ends the connection as a loss when it stays so; once
// the board reads, the client carries on where it stopped.
TEST_F(TelnetClientTest, AnswersToABoardThatNeverReadsAreBounded)
{
    for (bool boardReads : { false, true }) {
        SilentBoard silent;
        ASSERT_NE(silent.port, 0);
        client.setScheduler(scheduler);
        const qint64 limit = 64 * 1024;
        client.setMaxQueuedOutput(limit);
        lost = 0;
        client.connect("127.0.0.1", silent.port, false, true);
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return client.isConnected() && silent.socket; }));
        QByteArray pair = bytes({ IAC, DO, BINARY, IAC, DONT, BINARY });
        const qsizetype pairs = 8 * 1024 * 1024 / pair.size();
        silent.socket->write(pair.repeated(pairs));
        ASSERT_TRUE(FakeBoard::waitUntil([&] { return client.isReadingPaused(); }, std::chrono::seconds(30)))
            << boardReads;
        settle();
        // One chunk's answers at most beyond the bound, however much more the board sends.
        EXPECT_LE(client.queuedOutputBytes(), limit + TelnetClient::maxReadSize) << boardReads;
        ASSERT_GT(scheduler.pendingCount(), 0u);
        if (boardReads) {
            silent.startReading();
            ASSERT_TRUE(FakeBoard::waitUntil(
                [&] { return silent.taken >= pairs * pair.size(); }, std::chrono::seconds(60)));
            EXPECT_EQ(silent.taken, pairs * pair.size());
            scheduler.advance(TelnetClient::outputStallLimit); // the stall checks of pauses that ended
            settle();
            EXPECT_EQ(lost, 0);
            EXPECT_TRUE(client.isConnected());
        } else {
            // Back to back: the board's side may still take a little and start a new pause, with a check
            // of its own, while the event loop runs.
            scheduler.advance(TelnetClient::outputStallLimit - std::chrono::milliseconds(1));
            EXPECT_TRUE(client.isConnected());
            scheduler.advance(std::chrono::milliseconds(1));
            // On a busy machine the board's side may take a little more after that advance too, which ends
            // the pause and starts one with a check of its own: each pause is given its whole limit until the
            // board's side takes nothing more.
            ASSERT_TRUE(FakeBoard::waitUntil([&] {
                if (lost == 0)
                    scheduler.advance(TelnetClient::outputStallLimit);
                return lost > 0;
            }));
            EXPECT_EQ(lost, 1);
            EXPECT_FALSE(client.isConnected());
        }
        client.disconnect();
    }
}
