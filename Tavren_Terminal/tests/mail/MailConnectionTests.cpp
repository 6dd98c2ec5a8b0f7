// The mail session's connection on a scripted transport: login, the switch to packet mode, refusals,
// the reconnect schedule and the polite disconnect.

#include "MailSessionFixture.h"

using namespace tavren;
using namespace tavren::test;

namespace {

using Frames = QList<QJsonObject>;

// `connect` hands the transport the mail front end and the credentials along with the address.
// Binary mode must still be off at this point, because the login is ordinary terminal text.
TEST_F(MailSessionTest, ConnectLogsInAsTheMailFrontEnd)
{
    session->connect();
    EXPECT_EQ(transport->configuredFrontEnd, BoardTransport::FrontEnd::Mail);
    EXPECT_EQ(transport->configuredUser, "alice");
    EXPECT_EQ(transport->configuredPassword, "secret");
    ASSERT_EQ(transport->connects.size(), 1u);
    EXPECT_EQ(transport->connects[0].host, "bbs.example");
    EXPECT_EQ(transport->connects[0].port, 2323);
    EXPECT_FALSE(transport->binaryMode);
    EXPECT_FALSE(session->isInPacketMode());
}

TEST_F(MailSessionTest, MarkerSplitAcrossDeliveriesStartsPacketModeWithTheFrameBehindIt)
{
    session->connect();
    transport->comeUp();
    // The delivery breaks off inside the marker. The session must keep "TV", since the "P" and the
    // byte after it come with the next delivery, and looking at each delivery alone would miss the
    // marker.
    transport->deliver("Welcome, alice!\r\nTV");
    EXPECT_FALSE(session->isInPacketMode());
    // The bytes behind the marker already belong to a packet. They have to pass from the text
    // buffer to the packet reader within the same delivery, or the first "unreadCount" would be
    // lost.
    transport->deliver("P\x01" + ScriptedTransport::jsonFrame({ { "type", "unreadCount" }, { "count", 3 } }));
    EXPECT_TRUE(session->isInPacketMode());
    EXPECT_TRUE(transport->binaryMode);
    EXPECT_TRUE(session->isMailConnected());
    EXPECT_EQ(session->unreadEmailCount(), 3);
    EXPECT_EQ(session->preMarkerBufferSize(), 0);
    // The first answer asks for the user list; nothing was sent at the switch itself.
    EXPECT_EQ(transport->sentFrames(), (Frames { { { "type", "userList" } } }));
    EXPECT_TRUE(mailLog().contains("[MailSession] TVP packet mode activated"));
    EXPECT_TRUE(mailLog().contains("[MailSession] Connected, requesting user list"));
}

TEST_F(MailSessionTest, DeliveryEndingWithTheMarkerLeavesAnEmptyPacketBuffer)
{
    session->connect();
    transport->comeUp();
    transport->deliver("Hello\r\n" + mailMarker);
    ASSERT_TRUE(session->isInPacketMode());
    // Packet mode alone is not a mail connection; that state begins with the board's first
    // "unreadCount".
    EXPECT_FALSE(session->isMailConnected());
    // A frame in two halves: the framer keeps the first until the second arrives.
    const QByteArray frame = ScriptedTransport::jsonFrame({ { "type", "unreadCount" }, { "count", 1 } });
    // Three bytes are not yet a whole frame. They must neither be dropped nor reported as broken.
    transport->deliver(frame.first(3));
    EXPECT_FALSE(session->isMailConnected());
    transport->deliver(frame.sliced(3));
    EXPECT_TRUE(session->isMailConnected());
}

TEST_F(MailSessionTest, ConnectedRunsTheQueuedActionsOnceInOrder)
{
    QStringList ran;
    session->onConnected.append([&] { ran.append("first"); });
    session->onConnected.append([&] { ran.append("second"); });
    // Brings the session to its first "unreadCount", which is what runs and empties the queue.
    connectFully();
    // A second count changes the number but must not run the actions again.
    event({ { "type", "unreadCount" }, { "count", 5 } });
    EXPECT_EQ(ran, (QStringList { "first", "second" }));
    EXPECT_TRUE(session->onConnected.isEmpty());
    EXPECT_EQ(session->unreadEmailCount(), 5);
    EXPECT_TRUE(transport->sentFrames().isEmpty()); // a later count asks for nothing
}

TEST_F(MailSessionTest, RefusalTextsEndTheLoginWithoutReconnecting)
{
    // The first text has colour codes inside the phrase, between "Auto-" and "login", so it is
    // found only if they are taken out before the search. The second is a different sentence with
    // the same meaning for the session.
    const QByteArray refusals[] = {
        "\r\n\r\n\x1b[1;31mAuto-\x1b[0;1mlogin failed\x1b[0m\r\n",
        "This board requires auto-login credentials.\r\n",
        // One stray byte earlier in the stream must not hide the refusal (ten retries lock the account).
        "\xff\xfe\r\n\x1b[31mAuto-login failed\x1b[0m\r\n",
    };
    for (const QByteArray& refusal : refusals) {
        makeSession();
        // The refusal comes on a reconnect: the schedule ends with it.
        session->connect();
        // The first connection fails and the retry after 2 s brings the refusal, so `connects`
        // stands at 2 and has to stay there.
        transport->fail();
        advance(2s);
        transport->comeUp();
        // Cut in the middle, so the phrase must be looked for in the text collected so far and not
        // in the newest piece.
        transport->deliver(refusal.first(refusal.size() / 2));
        transport->deliver(refusal.sliced(refusal.size() / 2));
        EXPECT_EQ(session->connectionError(), MailSession::loginFailedText) << refusal.toStdString();
        // The session closes the connection itself instead of waiting for the board to do so.
        EXPECT_EQ(transport->disconnects, 1);
        EXPECT_FALSE(session->isReconnecting());
        advance(10min);
        EXPECT_EQ(transport->connects.size(), 2u);
    }
    EXPECT_TRUE(mailLog().contains("[MailSession] Server rejected credentials: Auto-login failed"));
}

TEST_F(MailSessionTest, RefusalInOtherLetterCaseIsOrdinaryText)
{
    session->connect();
    transport->comeUp();
    // The search respects letter case: with a small "a" this is text like any other, and the
    // session goes on waiting for the marker.
    transport->deliver("\x1b[31mauto-login failed\x1b[0m\r\n");
    EXPECT_FALSE(session->connectionError());
    EXPECT_EQ(transport->disconnects, 0);
}

TEST_F(MailSessionTest, MoreThanOneMebibyteBeforeTheMarkerGivesTheConnectionUpAsLost)
{
    session->connect();
    transport->comeUp();
    // Four chunks of 256 KiB are exactly 1,048,576 bytes, which is still allowed; the single "y"
    // goes over the limit.
    const QByteArray chunk(256 * 1024, 'x');
    for (int i = 0; i < 4; ++i)
        transport->deliver(chunk);
    EXPECT_TRUE(transport->closedAsLost.empty());
    transport->deliver("y");
    ASSERT_EQ(transport->closedAsLost.size(), 1u);
    // The collected text is given up together with the connection, so the next attempt starts with
    // an empty buffer.
    EXPECT_EQ(session->preMarkerBufferSize(), 0);
    // The transport reports the loss, as the real client does; the schedule takes over.
    transport->lose();
    EXPECT_TRUE(session->isReconnecting());
    advance(2s);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(MailSessionTest, PortsThatCannotBeConnectedToAreReportedOnce)
{
    // The port is checked before the transport is asked to connect. 65536 is the first number
    // above the range, and 65535 below must still work. A bad port cannot improve by waiting, so
    // no retry is planned.
    for (qint64 port : { qint64(0), qint64(-1), qint64(65536) }) {
        makeSession(mailBoard(port));
        session->connect();
        EXPECT_TRUE(transport->connects.empty()) << port;
        EXPECT_EQ(session->connectionError(), "The port of Tavren is not valid.") << port;
        EXPECT_FALSE(session->isReconnecting());
        advance(5min);
        EXPECT_TRUE(transport->connects.empty());
    }
    makeSession(mailBoard(65535));
    session->connect();
    EXPECT_EQ(transport->connects.size(), 1u);
}

TEST_F(MailSessionTest, BadPacketsAreDroppedAndABrokenStreamIsALoss)
{
    enterPacketMode();
    // The first body is valid JSON but not an object, the second is not JSON at all. Both are
    // logged and dropped while the stream goes on, since the frame borders are still known.
    transport->deliver(ScriptedTransport::frame(1, "[1, 2]") + ScriptedTransport::frame(1, "{nope"));
    EXPECT_EQ(mailLog().count("[MailSession] Invalid JSON in packet"), 2);
    // A binary packet needs something that waits for it. With nothing pending it is dropped and
    // the connection stays.
    transport->deliver(ScriptedTransport::frame(2, "stray"));
    EXPECT_TRUE(mailLog().contains("[MailSession] Unexpected binary packet (no pending images)"));
    EXPECT_TRUE(transport->closedAsLost.empty());
    // A packet of an unknown kind is treated differently: the stream counts as broken and the
    // connection is given up as lost.
    transport->deliver(ScriptedTransport::frame(9, "x"));
    EXPECT_EQ(transport->closedAsLost.size(), 1u);
}

// MARK: reconnecting

TEST_F(MailSessionTest, TenAttemptsWaitTwoFourEightSixteenThenThirtyAndThenGiveUp)
{
    session->connect();
    // The wait doubles from 2 s up to 16 s and then stays at 30 s, where doubling would give 32 s.
    const std::chrono::seconds waits[] = { 2s, 4s, 8s, 16s, 30s, 30s, 30s, 30s, 30s, 30s };
    for (int attempt = 1; attempt <= 10; ++attempt) {
        // Losses and failures alternate: both follow the one schedule.
        if (attempt % 2) {
            transport->comeUp();
            transport->lose();
        } else {
            transport->fail();
        }
        EXPECT_TRUE(session->isReconnecting());
        EXPECT_EQ(session->reconnectAttempt(), attempt);
        const std::chrono::milliseconds wait = waits[attempt - 1];
        advance(wait - 1ms);
        // The first connect comes before any attempt, so during the wait for attempt n there have
        // been n connects, and n + 1 once it is over. For attempt 3 that is three after 7999 ms
        // and four after 8 s.
        EXPECT_EQ(transport->connects.size(), std::size_t(attempt)) << attempt;
        advance(1ms);
        EXPECT_EQ(transport->connects.size(), std::size_t(attempt + 1)) << attempt;
    }
    EXPECT_FALSE(session->connectionError());
    // The eleventh connection, started by attempt 10, fails as well. No attempt is left, so the
    // sentence appears and no timer remains.
    transport->fail();
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->connectionError(), "Couldn't reach Tavren. Try again later.");
    advance(10min);
    EXPECT_EQ(transport->connects.size(), 11u);
    const QStringList log = mailLog();
    EXPECT_TRUE(log.contains("[MailSession] Reconnecting in 8s (attempt 3)"));
    EXPECT_TRUE(log.contains("[MailSession] Reconnecting in 30s (attempt 10)"));
    EXPECT_TRUE(log.contains("[MailSession] Max reconnect attempts reached, giving up"));
}

TEST_F(MailSessionTest, OnlyTheBoardsFirstAnswerResetsTheSchedule)
{
    session->connect();
    transport->fail();
    advance(2s);
    transport->fail();
    advance(4s);
    ASSERT_EQ(session->reconnectAttempt(), 2);
    // Packet mode without "unreadCount" still counts as a failed attempt.
    transport->comeUp();
    // The marker shows that the login worked, but the counter goes on from 2 to 3 because no
    // "unreadCount" followed it.
    transport->deliver(mailMarker);
    transport->lose();
    EXPECT_EQ(session->reconnectAttempt(), 3);
    advance(8s);
    transport->comeUp();
    // The event has no "count" and still resets the schedule: its arrival matters, not its number.
    transport->deliver(mailMarker + ScriptedTransport::jsonFrame({ { "type", "unreadCount" } }));
    EXPECT_TRUE(session->isMailConnected());
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    // After the reset the next loss starts again at attempt 1 with a wait of 2 s, not at the 16 s
    // that would have followed attempt 3.
    transport->lose();
    EXPECT_FALSE(session->isMailConnected());
    EXPECT_EQ(session->reconnectAttempt(), 1);
    EXPECT_TRUE(mailLog().contains("[MailSession] Reconnecting in 2s (attempt 1)"));
}

TEST_F(MailSessionTest, ThreeBrokenStreamsInARowWaitLongerEachTimeAndEndWithASentence)
{
    // Begins a frame that the session does not accept; the `closedAsLost` check below shows that
    // it gives the connection up.
    const QByteArray oversize = QByteArray("\x01\x7f\xff\xff\xff", 5) + QByteArray(16, 'x');
    const QByteArray firstAnswer
        = ScriptedTransport::jsonFrame({ { "type", "unreadCount" }, { "count", 1 } });
    struct Case {
        const char* name;
        QByteArray afterLogin;
    };
    // In the second case the board's answer resets the ordinary attempt counter in each round. The
    // waits must grow and the tries must end all the same, so broken streams need a count that
    // this answer does not clear.
    const Case cases[] = {
        { "right after the marker", mailMarker + oversize },
        { "after the board's first answer", mailMarker + firstAnswer + oversize },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSession();
        session->connect();
        const std::chrono::seconds waits[] = { 2s, 4s };
        for (int round = 1; round <= 3; ++round) {
            SCOPED_TRACE(round);
            transport->comeUp();
            transport->deliver(c.afterLogin);
            // The list grows over the rounds, so its size equals the number of broken streams so
            // far.
            ASSERT_EQ(transport->closedAsLost.size(), std::size_t(round));
            transport->lose();
            if (round == 3)
                break;
            EXPECT_TRUE(session->isReconnecting());
            // Taken before the wait, so that the two checks around the limit hold in whichever
            // round they run.
            const std::size_t connects = transport->connects.size();
            advance(waits[round - 1] - 1ms);
            EXPECT_EQ(transport->connects.size(), connects);
            advance(1ms);
            ASSERT_EQ(transport->connects.size(), connects + 1);
        }
        EXPECT_FALSE(session->isReconnecting());
        EXPECT_FALSE(session->isMailConnected());
        EXPECT_EQ(session->connectionError(),
            "Mail on Tavren did not start after three tries. Please try again later.");
        const std::size_t connects = transport->connects.size();
        advance(10min);
        EXPECT_EQ(transport->connects.size(), connects);
        // The user's own connect starts afresh.
        session->connect();
        // One more broken stream after the user's own connect leads to a normal wait again. If the
        // old count had survived, this would already be the fourth and bring the sentence at once.
        transport->comeUp();
        transport->deliver(c.afterLogin);
        transport->lose();
        EXPECT_TRUE(session->isReconnecting());
    }
}

TEST_F(MailSessionTest, AnOrdinaryLossBetweenBrokenStreamsStartsTheCountAfresh)
{
    const QByteArray oversize = QByteArray("\x01\x7f\xff\xff\xff", 5);
    const QByteArray firstAnswer = ScriptedTransport::jsonFrame({ { "type", "unreadCount" } });
    session->connect();
    for (int round = 1; round <= 6; ++round) {
        SCOPED_TRACE(round);
        transport->comeUp();
        transport->deliver(mailMarker + firstAnswer);
        // Rounds 1, 3 and 5 break the stream while rounds 2, 4 and 6 end in a plain loss. That
        // makes three broken streams, but never two in a row, so the limit of three is not
        // reached.
        if (round % 2)
            transport->deliver(oversize);
        transport->lose();
        ASSERT_TRUE(session->isReconnecting());
        // As long as the longest wait of the schedule, so the next connection is made whatever the
        // current attempt number is.
        advance(30s);
    }
    EXPECT_FALSE(session->connectionError());
}

TEST_F(MailSessionTest, ASecondReportDuringAWaitReplacesTheWaitInsteadOfAddingOne)
{
    session->connect();
    transport->comeUp();
    transport->lose();
    // The loss planned attempt 1 after 2 s. This report counts as attempt 2 with a wait of 4 s,
    // and the first timer must go.
    transport->fail(); // a late second report of the same end
    EXPECT_EQ(session->reconnectAttempt(), 2);
    // The first timer would have fired here. The connect comes 2 s later instead, and the five
    // minutes after it show that no second timer was left.
    advance(2s);
    EXPECT_EQ(transport->connects.size(), 1u);
    advance(2s);
    EXPECT_EQ(transport->connects.size(), 2u);
    advance(5min);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(MailSessionTest, DisconnectDuringAWaitEndsTheSchedule)
{
    session->connect();
    transport->fail();
    transport->fail();
    ASSERT_TRUE(session->isReconnecting());
    // Ends the pending wait and also clears the counter, which stood at 2 after two failures.
    session->disconnect();
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    advance(5min);
    EXPECT_EQ(transport->connects.size(), 1u);
    // A report that arrives after the user closed the session starts nothing either.
    transport->lose();
    advance(5min);
    EXPECT_EQ(transport->connects.size(), 1u);
}

// MARK: disconnecting

TEST_F(MailSessionTest, DisconnectBeforeTheMarkerSaysQuitAndClosesAfterAFifthOfASecond)
{
    session->connect();
    transport->comeUp();
    transport->deliver("Logging in...\r\n");
    session->disconnect();
    // The farewell is handed over at once and the close follows 200 ms later; closing right away
    // could cut off text that is still on its way.
    EXPECT_EQ(transport->sent, QByteArray("QUIT\r"));
    advance(199ms);
    EXPECT_EQ(transport->disconnects, 0);
    advance(1ms);
    EXPECT_EQ(transport->disconnects, 1);
}

TEST_F(MailSessionTest, DisconnectInPacketModeSendsQuitFrameAndClosesEvenWhenTheSessionGoes)
{
    connectFully();
    session->disconnect();
    EXPECT_EQ(transport->sentFrames(), (Frames { { { "type", "quit" } } }));
    EXPECT_FALSE(session->isMailConnected());
    // A counter shared with the transport. The copy stays valid after `session.reset()`, when the
    // transport may no longer be looked at.
    const std::shared_ptr<int> closes = transport->closes;
    session.reset();
    // The delayed close must not depend on the session: it still has to run, exactly once, after
    // the session has been destroyed.
    advance(200ms);
    EXPECT_EQ(*closes, 1);
}

TEST_F(MailSessionTest, ConnectRightAfterDisconnectIsNotClosedByTheEarlierClose)
{
    connectFully();
    session->disconnect();
    // Comes inside the 200 ms. The pending close has to be cancelled, or it would end the new
    // connection, which uses the same transport.
    session->connect();
    advance(1s);
    EXPECT_EQ(transport->disconnects, 0);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(MailSessionTest, DisconnectAnswersEveryWaitingOperationOnce)
{
    enterPacketMode();
    QList<std::optional<QByteArray>> raw;
    // Two callers wait for message 7 and one for message 8. Each is owed an answer of its own, so
    // requests for the same id must not be merged into a single callback.
    session->fetchRawSource(7, [&](std::optional<QByteArray> bytes) { raw.append(bytes); });
    session->fetchRawSource(7, [&](std::optional<QByteArray> bytes) { raw.append(bytes); });
    session->fetchRawSource(8, [&](std::optional<QByteArray> bytes) { raw.append(bytes); });
    int tokens = 0;
    // Starts out holding a value, so that finding it empty later proves the callback was really
    // given nothing.
    std::optional<MailUploadToken> token { MailUploadToken {} };
    session->requestUploadToken([&](std::optional<MailUploadToken> t) {
        ++tokens;
        token = t;
    });
    // Waiting callers are answered with nothing during this call, so none is left hanging on a
    // connection that is ending.
    session->disconnect();
    EXPECT_EQ(raw, (QList<std::optional<QByteArray>> { std::nullopt, std::nullopt, std::nullopt }));
    EXPECT_EQ(tokens, 1);
    EXPECT_FALSE(token);
    // Late answers of the board find nobody waiting.
    event({ { "type", "rawSource" }, { "id", 7 } });
    // The raw source comes as an event followed by a binary packet with its bytes. By now the
    // callbacks must be forgotten, or these late answers would call them a second time.
    transport->deliver(ScriptedTransport::frame(2, "From: bob"));
    event({ { "type", "uploadToken" }, { "token", "T" } });
    EXPECT_EQ(raw.size(), 3);
    EXPECT_EQ(tokens, 1);
}

} // namespace
