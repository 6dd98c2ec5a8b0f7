/*
 * Plays the board and the clock by hand to check a session from login to the end of its
 * connection. connect() only starts a login; comeUp() makes the transport ready, deliver() hands
 * in bytes, and lose() ends the connection. Bytes before the marker are plain text searched for
 * the marker and for a refusal; bytes behind it are frames. How a connection ends decides what
 * follows: a loss starts a timed reconnect, while a refusal, a clean end, a quit or too many
 * failed starts wait for the user.
 */
#include "ChatSessionFixture.h"

using namespace tavren;
using namespace tavren::test;

namespace {
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> pairs)
{
    QJsonObject out;
    for (const auto& [key, value] : pairs)
        out.insert(key, value);
    return out;
}
} // namespace

TEST_F(ChatSessionTest, ConnectLogsInInChatModeWithTheStoredLogin)
{
    session->connect();
    ASSERT_EQ(transport->connects.size(), 1u);
    EXPECT_EQ(transport->connects[0].host, "bbs.example");
    EXPECT_EQ(transport->connects[0].port, 2323);
    EXPECT_EQ(transport->configuredFrontEnd, BoardTransport::FrontEnd::Chat);
    EXPECT_EQ(transport->configuredUser, "alice");
    EXPECT_EQ(transport->configuredPassword, "secret");
    EXPECT_FALSE(session->isChatConnected());
}

TEST_F(ChatSessionTest, MarkerSplitAcrossChunksSwitchesAndTheBytesBehindItAreTheFirstFrame)
{
    QList<QJsonObject> events;
    QObject::connect(
        session.get(), &ChatSession::eventReceived, [&](const QJsonObject& e) { events.append(e); });
    session->joinRoomOnConnect = "lobby";
    session->connect();
    transport->comeUp();
    const QByteArray first
        = ScriptedTransport::jsonFrame(object({ { "type", "channelList" }, { "channels", QJsonArray() } }));
    // The marker is cut after TV. The second delivery completes it and also holds one whole frame
    // and the first three bytes of another. So one event must come out, and the three bytes must
    // wait until the rest of their frame arrives.
    transport->deliver("Logging in...\r\nTV");
    EXPECT_FALSE(session->isInPacketMode());
    transport->deliver(QByteArray("P\x01", 2) + first + first.left(3));
    EXPECT_TRUE(session->isInPacketMode());
    EXPECT_TRUE(transport->binaryMode);
    EXPECT_EQ(session->preMarkerBufferSize(), 0);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].value("type").toString(), "channelList");
    transport->deliver(first.sliced(3));
    EXPECT_EQ(events.size(), 2);
    EXPECT_TRUE(session->isChatConnected());
    EXPECT_EQ(transport->sentRequests(), QStringList({ "{blocks}", "/join #lobby" }));
}

TEST_F(ChatSessionTest, PacketModeOpensTheFirstTargetThatApplies)
{
    struct Case {
        const char* name;
        std::optional<QString> pendingOpen, dmOnConnect, joinRoomOnConnect;
        QStringList requests;
        bool clearsPendingAfter10s;
    };
    // The first target that applies wins: a room picked with open(), then a direct message, then a
    // room. A pick made before the connection is up stays pending, and the clearing delay doesn't
    // touch it; a pending open that came from a stored target is dropped after the delay.
    const Case cases[] = {
        { "room without #", {}, {}, "lobby", { "{blocks}", "/join #lobby" }, true },
        { "room with #", {}, {}, "#lobby", { "{blocks}", "/join #lobby" }, true },
        { "dm wins over room", {}, "bob", "lobby", { "{blocks}", "/dm bob" }, true },
        { "picked while connecting", "#games", "bob", "lobby", { "{blocks}", "/join #games" }, false },
        { "nothing to open", {}, {}, {}, { "{blocks}" }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        session->dmOnConnect = c.dmOnConnect;
        session->joinRoomOnConnect = c.joinRoomOnConnect;
        if (c.pendingOpen)
            session->open(c.pendingOpen->sliced(1), std::nullopt);
        session->connect();
        transport->comeUp();
        transport->deliver(marker);
        EXPECT_EQ(transport->sentRequests(), c.requests);
        const std::optional<QString> pending = session->pendingOpen();
        advance(ChatSession::pendingOpenClearDelay);
        EXPECT_EQ(session->pendingOpen().has_value(), pending.has_value() && !c.clearsPendingAfter10s);
    }
}

TEST_F(ChatSessionTest, RefusedLoginIsRecognisedThroughColourCodesAndChunking)
{
    struct Case {
        const char* name;
        QList<QByteArray> chunks;
    };
    // The third row cuts the words and also the colour code itself: the escape stops after its 3
    // and goes on with 1m in the next chunk, so it can be recognised only across both. The last
    // row puts broken UTF-8 on both sides of the text, which must not stop the search.
    const Case cases[] = {
        { "coloured", { "\r\n\r\n\x1b[1;31mAuto-login failed\x1b[0m\r\n\r\n" } },
        { "codes inside", { "\x1b[31mAuto-\x1b[1mlogin\x1b[0m failed" } },
        { "split everywhere", { "Auto-lo", "gin fa", "\x1b[3", "1mile", "d" } },
        { "not UTF-8 around it", { "\xff\xfe\xc3", "This board requires auto-login credentials \xe2\x82" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        session->connect();
        transport->comeUp();
        for (const QByteArray& chunk : c.chunks)
            transport->deliver(chunk);
        EXPECT_EQ(session->connectionError(), QString(ChatSession::loginFailedText));
        EXPECT_FALSE(transport->connected);
        EXPECT_FALSE(session->isChatConnected());
        // A refusal closes the connection but isn't treated as a loss, so no reconnect tries the
        // same refused login again.
        EXPECT_FALSE(session->isReconnecting());
    }
}

TEST_F(ChatSessionTest, TextAfterTheMarkerIsNeverTakenForARefusal)
{
    session->connect();
    transport->comeUp();
    transport->deliver(marker
        + ScriptedTransport::jsonFrame(object({ { "type", "message" }, { "body", "Auto-login failed" } })));
    transport->deliver("Auto-login failed");
    EXPECT_FALSE(session->connectionError());
    EXPECT_TRUE(session->isChatConnected());
}

TEST_F(ChatSessionTest, PreMarkerBufferKeepsABoundedTailAndStillFindsTheMarker)
{
    session->connect();
    transport->comeUp();
    const QByteArray noise(4096, 'x');
    // 256 chunks of 4096 bytes are one mebibyte without a marker. The buffer may drop old bytes
    // but has to keep its end: TV is the last thing in one chunk and the rest of the marker comes
    // in the next.
    for (int i = 0; i < 256; ++i)
        transport->deliver(noise);
    EXPECT_LE(session->preMarkerBufferSize(), ChatSession::preMarkerTail);
    transport->deliver(noise + "TV");
    transport->deliver(QByteArray("P\x01", 2));
    EXPECT_TRUE(session->isChatConnected());
}

TEST_F(ChatSessionTest, ThreeConnectionsWithoutAWorkingChatEndWithASentence)
{
    // A frame header of type 1 with the length bytes 7f ff ff ff, far over what the framer takes,
    // so the stream is broken no matter how few bytes follow.
    const QByteArray oversize = QByteArray("\x01\x7f\xff\xff\xff", 5) + QByteArray(16, 'x');
    const QByteArray goodFrame
        = ScriptedTransport::jsonFrame(object({ { "type", "channelList" }, { "channels", QJsonArray() } }));
    struct Case {
        const char* name;
        QByteArray afterLogin; // what the board sends before the connection ends
    };
    const Case cases[] = {
        { "no marker", "Logging in..." },
        { "oversize frame right after the marker", marker + oversize },
        { "oversize frame after a good one", marker + goodFrame + oversize },
        { "garbage type after the marker", marker + ScriptedTransport::frame(9, "x") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        session->connect();
        transport->comeUp();
        // Rounds 1 and 2 each end in a wait and a new login, checked to the millisecond: nothing
        // at reconnectDelay(round) - 1ms, one connect 1ms later. comeUp() ends the reconnecting
        // state but doesn't reset the count of failures, or the third loss couldn't give up.
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            transport->deliver(c.afterLogin);
            transport->lose(); // the client's marker wait gave up, or the broken stream was closed
            if (round < 3) {
                EXPECT_TRUE(session->isReconnecting());
                // Each such end waits longer before the next login.
                const std::size_t connects = transport->connects.size();
                advance(ChatSession::reconnectDelay(round) - 1ms);
                EXPECT_EQ(transport->connects.size(), connects);
                advance(1ms);
                ASSERT_EQ(transport->connects.size(), connects + 1);
                transport->comeUp(); // the transport is back, so the sequence ends; the login starts over
                EXPECT_FALSE(session->isReconnecting());
            }
        }
        const std::size_t connectsBefore = transport->connects.size();
        EXPECT_FALSE(session->isReconnecting());
        EXPECT_FALSE(session->isChatConnected());
        EXPECT_EQ(session->connectionError(), QString(ChatSession::chatNeverStartedText));
        EXPECT_TRUE(session->hasGivenUp());
        advance(60s);
        EXPECT_EQ(transport->connects.size(), connectsBefore);
        session->tryAgain();
        EXPECT_EQ(transport->connects.size(), connectsBefore + 1);
        EXPECT_FALSE(session->hasGivenUp());
    }
}

TEST_F(ChatSessionTest, AnOrdinaryLossAfterAWorkingChatStartsTheCountAfresh)
{
    const QByteArray oversize = QByteArray("\x01\x7f\xff\xff\xff", 5);
    session->connect();
    // Odd rounds break the stream and count, even rounds lose a working chat and set the count
    // back. Six rounds hold three broken ones, enough to give up if they added up, and the wait
    // stays at reconnectDelay(1) each time.
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        transport->comeUp();
        transport->deliver(marker);
        if (round % 2)
            transport->deliver(oversize); // broken: counts
        transport->lose(); // otherwise an ordinary loss of a working chat: the count starts again
        ASSERT_TRUE(session->isReconnecting());
        advance(ChatSession::reconnectDelay(1));
    }
    EXPECT_FALSE(session->hasGivenUp());
}

TEST_F(ChatSessionTest, ABrokenFrameStreamEndsTheConnectionAsALoss)
{
    enterPacketMode();
    // A length over the framer's cap, then garbage.
    transport->deliver(QByteArray("\x01\x7f\xff\xff\xff", 5) + QByteArray(64, 'z'));
    // The session itself asks for the close, once, although more garbage follows in the same
    // delivery. The reconnect is checked after the transport has reported the loss.
    ASSERT_EQ(transport->closedAsLost.size(), 1u);
    transport->lose();
    EXPECT_TRUE(session->isReconnecting());
}

TEST_F(ChatSessionTest, UnparsableAndBinaryFramesAreIgnored)
{
    enterPacketMode();
    int events = 0;
    QObject::connect(session.get(), &ChatSession::eventReceived, [&] { ++events; });
    transport->deliver(ScriptedTransport::frame(1, "{not json") + ScriptedTransport::frame(1, "[1,2]")
        + ScriptedTransport::frame(2, "{\"type\":\"message\"}"));
    EXPECT_EQ(events, 0);
    EXPECT_EQ(session->chatMessages().size(), 0);
}

TEST_F(ChatSessionTest, SessionEndIsACleanEndThatWaitsForTheUser)
{
    enterPacketMode();
    event(object({ { "type", "channel" }, { "name", "lobby" } }));
    event(object({ { "type", "sessionEnd" } }));
    EXPECT_TRUE(transport->endedCleanly);
    EXPECT_FALSE(session->isChatConnected());
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_TRUE(session->hasBoardEnded());
    EXPECT_FALSE(session->isLive());
    transport->forgetSent();
    session->noteUserTyping();
    EXPECT_TRUE(transport->sentFrames().isEmpty());

    session->tryAgain();
    EXPECT_FALSE(session->hasBoardEnded());
    EXPECT_TRUE(session->isConnecting());
    transport->comeUp();
    transport->deliver("Welcome\r\n" + marker);
    EXPECT_TRUE(session->isChatConnected());
    // The test doesn't ask for the room again; the session goes back by itself to the one that was
    // on view when the board ended it.
    EXPECT_TRUE(transport->sentRequests().contains("/join #lobby"));
}

TEST_F(ChatSessionTest, ASessionIsLiveFromConnectUntilItFailsEndsOrIsClosed)
{
    EXPECT_FALSE(session->isLive()); // never started
    session->connect();
    EXPECT_TRUE(session->isConnecting());
    EXPECT_TRUE(session->isLive());
    transport->comeUp();
    transport->deliver("Welcome\r\n" + marker);
    EXPECT_FALSE(session->isConnecting());
    EXPECT_TRUE(session->isLive());
    session->disconnect();
    EXPECT_FALSE(session->isLive());
}

TEST_F(ChatSessionTest, ARefusedOpenShowsTheBoardsTextAndIsForgotten)
{
    session->joinRoomOnConnect = "#secret";
    enterPacketMode();
    ASSERT_EQ(session->pendingOpen(), QString("#secret"));
    // The refusal has to clear the stored room as well as the pending open, since a new connection
    // asks for joinRoomOnConnect and would be refused again.
    event(object({ { "type", "error" }, { "body", "You may not join #secret." } }));
    EXPECT_EQ(session->pendingOpen(), std::nullopt);
    EXPECT_EQ(session->boardError(), QString("You may not join #secret."));
    EXPECT_EQ(session->joinRoomOnConnect, std::nullopt);

    // Nothing asks for the refused room after a reconnect; a room on view clears the text.
    transport->forgetSent();
    session->handleConnectionLost();
    advance(500ms);
    transport->comeUp();
    transport->deliver("Welcome\r\n" + marker);
    EXPECT_FALSE(transport->sentRequests().contains("/join #secret"));
    event(object({ { "type", "channel" }, { "name", "lobby" } }));
    EXPECT_EQ(session->boardError(), std::nullopt);
}

TEST_F(ChatSessionTest, DisconnectSendsTheQuitOfItsModeAndClosesLater)
{
    for (bool packetMode : { false, true }) {
        SCOPED_TRACE(packetMode);
        makeSession();
        if (packetMode) {
            enterPacketMode();
        } else {
            session->connect();
            transport->comeUp();
        }
        // The chat is over at once, but the transport stays open for 200ms so the quit can still
        // go out. Before the marker the quit is a typed line, after it a request in packet mode.
        session->disconnect();
        if (packetMode)
            EXPECT_EQ(transport->sentRequests(), QStringList({ "{quit}" }));
        else
            EXPECT_EQ(transport->sent, QByteArray("/quit\r"));
        EXPECT_FALSE(session->isChatConnected());
        EXPECT_TRUE(transport->connected);
        advance(199ms);
        EXPECT_TRUE(transport->connected);
        advance(1ms);
        EXPECT_FALSE(transport->connected);
    }
}

TEST_F(ChatSessionTest, ALossAfterTheQuitStartsNoReconnectEvenWhenTheSessionIsGone)
{
    enterPacketMode();
    session->disconnect();
    transport->lose();
    transport->fail();
    EXPECT_FALSE(session->isReconnecting());
    // The transport goes away with the session, so its pointer is cleared and the count of closes
    // is held by a shared pointer that outlives both. The delayed close has to work without the
    // session, and after it nothing is left on the clock.
    const std::shared_ptr<int> closes = transport->closes;
    transport = nullptr;
    session.reset(); // the owner removes it at once; the close still happens
    advance(ChatSession::quitCloseDelay);
    EXPECT_EQ(*closes, 1);
    advance(60s);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ChatSessionStatic, HexByteStrings)
{
    // The explicit length is needed, as the text would otherwise end at its first byte, a zero.
    EXPECT_EQ(ChatSession::hexByteStrings(QByteArray("\x00\x0a\xff", 3)), "00 0a ff");
    EXPECT_EQ(ChatSession::hexByteStrings(QByteArray()), "");
}

TEST_F(ChatSessionTest, AFavouriteWithAPortOutOfRangeIsNotConnected)
{
    // The nearest values outside 1 to 65535. In 16 bits 65536 would turn into 0, so the number has
    // to be checked at its full width.
    for (qint64 port : { qint64(0), qint64(65536) }) {
        makeSession(boardFavorite("bbs.example", port));
        session->connect();
        EXPECT_TRUE(transport->connects.empty());
        EXPECT_EQ(session->connectionError(), QString(ChatSession::invalidPortText));
    }
}
