/*
 * Steps a chat session through lost connections on a scripted transport and a manual clock, and
 * checks when it connects again, when it gives up and what ends the sequence. The usual path is
 * enterPacketMode(), lose(), 500 ms of waiting, then fail() or comeUp() as the answer to the new
 * connect. Counts of `connects` include the one made by enterPacketMode(), so the first retry
 * brings them to 2.
 */
#include "ChatSessionFixture.h"

using namespace tavren;
using namespace tavren::test;

namespace {

// Steps time by 100 ms up to `until`, answering every new connect with `answer` right after it.
std::vector<long> runBoard(ChatSessionTest* test, ManualScheduler& clock, ScriptedTransport& transport,
    std::chrono::milliseconds until, const std::function<void()>& answer)
{
    (void)test;
    std::vector<long> connectTimes;
    // Starts from the connects already made, so the one behind the current session is not reported
    // as a retry.
    std::size_t seen = transport.connects.size();
    while (clock.elapsed() < until) {
        clock.advance(100ms);
        if (transport.connects.size() > seen) {
            seen = transport.connects.size();
            connectTimes.push_back(long(clock.elapsed().count()));
            answer();
        }
    }
    return connectTimes;
}

} // namespace

TEST_F(ChatSessionTest, ABoardThatRefusesEveryAttemptIsTriedFiveTimesThenGivenUp)
{
    enterPacketMode();
    transport->lose();
    EXPECT_TRUE(session->isReconnecting());
    EXPECT_FALSE(session->isChatConnected());
    std::vector<int> attemptsSeen;
    // Attached after the loss, when attempt 1 is already set, so the first number recorded is 2.
    // Signals that leave the number unchanged are skipped.
    QObject::connect(session.get(), &ChatSession::connectionStateChanged, [&] {
        if (attemptsSeen.empty() || attemptsSeen.back() != session->reconnectAttempt())
            attemptsSeen.push_back(session->reconnectAttempt());
    });
    const long start = long(clock.elapsed().count());
    std::vector<long> times
        = runBoard(this, clock, *transport, clock.elapsed() + 60s, [&] { transport->fail(); });
    for (long& t : times)
        t -= start;
    // After a reported failure 1.5 s pass before the next delay starts: 500 + 1500 + 2000 = 4000,
    // then + 1500 + 4000 = 9500, + 1500 + 8000 = 19000, + 1500 + 16000 = 36500. The 60 s window
    // runs well past that, so a sixth attempt would show up here.
    EXPECT_EQ(times, (std::vector<long> { 500, 4000, 9500, 19000, 36500 }));
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    EXPECT_FALSE(session->isChatConnected());
    EXPECT_TRUE(session->hasGivenUp());
    EXPECT_EQ(attemptsSeen, (std::vector<int> { 2, 3, 4, 5, 0 }));
    // "Try Again" starts over.
    session->tryAgain();
    EXPECT_FALSE(session->hasGivenUp());
    // The first connect, five retries, and the one tryAgain() makes without any step of the clock.
    EXPECT_EQ(transport->connects.size(), 7u);
}

TEST_F(ChatSessionTest, GivingUpTakesThirtyEightSeconds)
{
    enterPacketMode();
    transport->lose();
    // The fifth attempt fails at 36.5 s and the 1.5 s after it end at 38 s, so one 100 ms step
    // earlier the session must still be reconnecting.
    runBoard(this, clock, *transport, clock.elapsed() + 37900ms, [&] { transport->fail(); });
    EXPECT_TRUE(session->isReconnecting());
    advance(100ms);
    EXPECT_FALSE(session->isReconnecting());
}

TEST_F(ChatSessionTest, TwoLossesStartOneSequence)
{
    enterPacketMode();
    transport->lose();
    transport->lose();
    // Reports the same loss a third time, directly to the session; a second sequence would add
    // connects to the counts below.
    session->handleConnectionLost();
    advance(500ms);
    EXPECT_EQ(transport->connects.size(), 2u);
    transport->fail();
    advance(1500ms + 2000ms);
    EXPECT_EQ(transport->connects.size(), 3u);
}

TEST_F(ChatSessionTest, CancelDuringTheWaitStartsNoConnect)
{
    enterPacketMode();
    transport->lose();
    advance(500ms);
    transport->fail();
    advance(1500ms); // now waiting 2 s before attempt 2
    EXPECT_EQ(session->reconnectAttempt(), 2);
    session->cancelReconnect();
    EXPECT_EQ(session->reconnectAttempt(), 0);
    EXPECT_FALSE(session->isReconnecting());
    advance(60s);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(ChatSessionTest, ACancelledAttemptThatFailsLaterStartsNothing)
{
    enterPacketMode();
    transport->lose();
    advance(500ms);
    session->cancelReconnect();
    // The connect was already under way when it was cancelled, so its failure arrives with no
    // sequence left to continue.
    transport->fail();
    EXPECT_FALSE(session->isReconnecting());
    advance(60s);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(ChatSessionTest, TheTransportComingUpEndsTheSequenceAndTheLoginFollows)
{
    session->joinRoomOnConnect = "lobby";
    enterPacketMode();
    transport->lose();
    advance(500ms);
    EXPECT_TRUE(session->isReconnecting());
    transport->comeUp();
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    transport->forgetSent();
    transport->deliver(marker);
    EXPECT_TRUE(session->isChatConnected());
    EXPECT_EQ(transport->sentRequests(), QStringList({ "{blocks}", "/join #lobby" }));
}

TEST_F(ChatSessionTest, ASlowConnectIsGivenTenSecondsBeforeItCountsAsFailed)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds readyAfter; // from the connect; none when it never comes
        bool succeeds;
    };
    const Case cases[] = {
        { "TLS handshake of 3 s", 3000ms, true },
        { "just inside the limit", 9900ms, true },
        { "never", 0ms, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new session brings a new transport, so the connect and disconnect counts start again
        // for each case while the clock runs on.
        makeSession();
        enterPacketMode();
        transport->lose();
        advance(500ms);
        ASSERT_EQ(transport->connects.size(), 2u);
        if (c.succeeds) {
            advance(c.readyAfter);
            EXPECT_TRUE(session->isReconnecting());
            transport->comeUp();
            EXPECT_FALSE(session->isReconnecting());
            advance(60s);
            EXPECT_EQ(transport->connects.size(), 2u);
        } else {
            advance(ChatSession::reconnectConnectLimit - 1ms);
            EXPECT_EQ(session->reconnectAttempt(), 1);
            advance(1ms);
            EXPECT_EQ(session->reconnectAttempt(), 2);
            EXPECT_EQ(transport->disconnects, 1); // the stalled attempt was closed
            // An attempt closed at the limit goes straight to the delay of attempt 2, without the
            // 1.5 s that follow a reported failure.
            advance(ChatSession::reconnectDelay(2));
            EXPECT_EQ(transport->connects.size(), 3u);
        }
    }
}

TEST_F(ChatSessionTest, AnUnansweredOpenForcesAReconnectThatAsksAgain)
{
    enterPacketMode();
    session->open("games", std::nullopt);
    advance(ChatSession::openWatchdogDelay - 1ms);
    EXPECT_FALSE(session->isReconnecting());
    advance(1ms);
    EXPECT_TRUE(session->isReconnecting());
    EXPECT_FALSE(session->isChatConnected());
    EXPECT_FALSE(transport->connected);
    advance(500ms);
    transport->comeUp();
    transport->forgetSent();
    transport->deliver(marker);
    // The open that got no answer is asked again after the new login, although joinRoomOnConnect
    // was not set.
    EXPECT_EQ(transport->sentRequests(), QStringList({ "{blocks}", "/join #games" }));
}

TEST_F(ChatSessionTest, AnAnsweredOpenLeavesTheWatchdogNothingToDo)
{
    enterPacketMode();
    session->open("games", std::nullopt);
    advance(1s);
    event({ { "type", "channel" }, { "name", "Games" } });
    EXPECT_FALSE(session->pendingOpen());
    advance(10s);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_TRUE(session->isChatConnected());
}

TEST_F(ChatSessionTest, TimersDoNothingOnceTheSessionIsGone)
{
    enterPacketMode();
    session->open("games", std::nullopt);
    transport->lose();
    // The session owns the transport, so this pointer would dangle after the reset.
    transport = nullptr;
    session.reset(); // the transport goes with it
    // The watchdog, the reconnect delay and the pending-open clear fall due; none may touch the session.
    advance(60s);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST(ReconnectDelays, TheTableAndItsLastEntry)
{
    std::vector<long> delays;
    // Goes one past the five attempts to show that a number beyond the table keeps its last delay.
    for (int n = 1; n <= 6; ++n)
        delays.push_back(long(ChatSession::reconnectDelay(n).count()));
    EXPECT_EQ(delays, (std::vector<long> { 500, 2000, 4000, 8000, 16000, 16000 }));
}
