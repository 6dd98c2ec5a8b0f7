#include "TelnetClientFixture.h"

#include "connections/PacketClient.h"

#include <QTcpServer>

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
        { bytes({ IAC, WONT, ECHO }), {} },
        { bytes({ IAC, DONT, BINARY }), {} },
        // Every request is answered each time; the client keeps no option state.
        { bytes({ IAC, DO, TTYPE }), bytes({ IAC, WILL, TTYPE }) },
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
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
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
    qsizetype expectedSize = 0;
    for (const Row& row : rows) {
        client.autoLoginUsername = row.user;
        client.autoLoginPassword = row.password;
        guidelinesAccepted = row.guidelines;
        const int before = detected;
        client.processIncoming(bytes({ IAC, DO, NEW_ENVIRON }));
        // Posted: it runs after the chunk is processed, never inside it.
        EXPECT_EQ(detected, before);
        expectedSize += 3;
        QByteArray got = receivedByBoard(session, expectedSize);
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

    qsizetype boardTotal = 0;
    for (qsizetype cut = 0; cut < stream.size(); ++cut) {
        received.clear();
        client.processIncoming(stream.left(cut));
        client.processIncoming(stream.mid(cut));
        EXPECT_EQ(show(received), show(data)) << "cut at " << cut;
        boardTotal += answers.size();
        FakeBoard::waitUntil([&] { return session->received().size() >= boardTotal; });
        EXPECT_EQ(show(session->received().right(answers.size())), show(answers)) << "cut at " << cut;
    }
    settle();
    EXPECT_EQ(session->received().size(), boardTotal);
}

TEST_F(TelnetClientTest, OverLongSubnegotiationFromABoardIsSkipped)
{
    FakeBoardSession* session = connectClient();
    ASSERT_TRUE(session);
    session->send(bytes({ IAC, SB, TTYPE, SEND }) + QByteArray(100000, 'x'));
    session->send(bytes({ IAC, SE }) + "after" + bytes({ IAC, DO, BINARY }));
    ASSERT_TRUE(FakeBoard::waitUntil([&] { return received == "after"; }));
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
    struct Scheduled {
        std::chrono::milliseconds delay;
        std::function<void()> work;
    };
    std::vector<Scheduled> scheduled;
    client.setScheduler([&](std::chrono::milliseconds delay, QObject*, std::function<void()> work) {
        scheduled.push_back({ delay, std::move(work) });
    });

    // Not armed in the other modes.
    client.isClubOnly = true;
    client.isStatusOnly = true;
    ASSERT_TRUE(connectClient());
    EXPECT_TRUE(scheduled.empty());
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
        scheduled.clear();
        lost = 0;
        ASSERT_TRUE(connectClient());
        ASSERT_EQ(scheduled.size(), 1u);
        EXPECT_EQ(scheduled[0].delay, std::chrono::milliseconds(20000));

        // A reconnect within the time makes the first check a no-op.
        ASSERT_TRUE(connectClient());
        ASSERT_EQ(scheduled.size(), 2u);
        scheduled[0].work();
        EXPECT_TRUE(client.isConnected());
        EXPECT_EQ(lost, 0);

        // The current connection's check gives up.
        LogCapture log;
        scheduled[1].work();
        EXPECT_FALSE(client.isConnected());
        EXPECT_EQ(lost, 1);
        EXPECT_TRUE(log.text().contains("[TelnetClient] no TVP magic after 20.0s — giving up"));
    }

    // Once the marker has arrived, the check does nothing.
    scheduled.clear();
    lost = 0;
    ASSERT_TRUE(connectClient());
    client.processIncoming(PacketClient::magic().toByteArray());
    ASSERT_TRUE(client.isBinaryMode);
    scheduled.at(0).work();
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
