/*
 * Checks the life of a forums connection against a scripted transport: the login, the marker that
 * switches from text to packets, refusals, the retry schedule and the ways to end it. The tests
 * play the board's side with comeUp, deliver, fail and lose, then read the session's state, the
 * frames it sent and its log. Waits pass through clock.advance, so a test can stop one millisecond
 * before a deadline.
 */
#include "ForumsSessionFixture.h"

namespace tavren::test {
namespace {

// Reduces frames to their type members in sending order, for tests where the order matters and the
// contents do not. A frame without a type gives an empty string.
QStringList types(const QList<QJsonObject>& frames)
{
    QStringList out;
    for (const QJsonObject& frame : frames)
        out.append(frame.value("type").toString());
    return out;
}

TEST_F(ForumsSessionTest, ConnectLogsInToTheForumsFrontEndOfTheFavourite)
{
    session->connect();
    EXPECT_EQ(transport->configuredFrontEnd, BoardTransport::FrontEnd::Forums);
    EXPECT_EQ(transport->configuredUser, "alice");
    EXPECT_EQ(transport->configuredPassword, "secret");
    ASSERT_EQ(transport->connects.size(), 1u);
    EXPECT_EQ(transport->connects[0].host, "bbs.example");
    EXPECT_EQ(transport->connects[0].port, 2323);
    EXPECT_FALSE(session->isForumsConnected());
}

TEST_F(ForumsSessionTest, PacketsWithTheMarkerComeFirstThenTheTreeThenTheRefresh)
{
    // The handler records the connected state at the moment the tree is applied. The single false
    // shows that a tree in the same chunk as the marker is handled before the session counts as
    // connected.
    QList<bool> connectedWhenTreeCame;
    QObject::connect(session.get(), &ForumsSession::conferencesChanged,
        [&] { connectedWhenTreeCame.append(session->isForumsConnected()); });
    session->connect();
    transport->comeUp();
    // Text, marker and tree come in one chunk, so the bytes behind the marker have to reach the
    // framer and not be dropped with the login text.
    transport->deliver("Hello\r\n" + forumsMarker + ScriptedTransport::jsonFrame(treeJson()));

    EXPECT_EQ(connectedWhenTreeCame, QList<bool>({ false }));
    EXPECT_TRUE(session->isForumsConnected());
    EXPECT_TRUE(transport->binaryMode);
    // The tree selected the first forum and asked for it; then the session's own tree and refresh.
    EXPECT_EQ(types(sent()), QStringList({ "threads", "tree", "threads" }));
    EXPECT_EQ(forumsLog().last(), "[ForumsSession] TVP packet mode activated");
}

TEST_F(ForumsSessionTest, AMarkerSplitAcrossChunksStartsAnEmptyFramerAndFramesByTheByteArrive)
{
    session->connect();
    transport->comeUp();
    transport->deliver("Hel");
    // The marker is cut after "TV", so it is found only if the session keeps the end of the text
    // it has already seen. The loop below then cuts the frame at every position.
    transport->deliver(QByteArray("lo TV"));
    transport->deliver(QByteArray("P\x01", 2));
    ASSERT_TRUE(session->isForumsConnected());
    const QByteArray frame = ScriptedTransport::jsonFrame(treeJson());
    for (char byte : frame)
        transport->deliver(QByteArray(1, byte));
    EXPECT_EQ(session->conferences().size(), 2);
    EXPECT_EQ(session->selectedForumId(), "f1");
}

TEST_F(ForumsSessionTest, ARefusedLoginIsNotRetriedAndItsSentenceStaysUntilConnect)
{
    session->connect();
    transport->comeUp();
    // The refusal is cut in the middle of a word and wrapped in colour codes, so it has to be
    // looked for in the collected, cleaned text. The first half alone is no refusal yet.
    transport->deliver("\x1b[1;31mAuto-lo");
    EXPECT_EQ(session->connectionError(), std::nullopt);
    transport->deliver("gin failed\x1b[0m\r\n");

    EXPECT_EQ(session->connectionError(), ForumsSession::loginFailedText);
    EXPECT_EQ(transport->disconnects, 1);
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(forumsLog().last(), "[ForumsSession] Server rejected credentials: Auto-login failed");
    // The close of our own reports nothing, so no new login follows.
    clock.advance(10min);
    EXPECT_EQ(transport->connects.size(), 1u);
    EXPECT_EQ(session->connectionError(), ForumsSession::loginFailedText);

    session->connect();
    EXPECT_EQ(session->connectionError(), std::nullopt);
    EXPECT_EQ(transport->connects.size(), 2u);
}

// A request for the board's forums reuses the session exactly while it is live, so what matters is
// where its life ends: a refusal, the end of the schedule and the user's close.
TEST_F(ForumsSessionTest, ASessionIsLiveFromConnectUntilRefusedGivenUpOrEnded)
{
    EXPECT_FALSE(session->isLive()) << "never started";
    session->connect();
    EXPECT_TRUE(session->isLive()) << "connecting, the transport not up yet";
    transport->comeUp();
    transport->deliver("Welcome\r\n" + forumsMarker);
    EXPECT_TRUE(session->isLive()) << "logged in";
    transport->lose();
    EXPECT_TRUE(session->isLive()) << "waiting to reconnect";
    session->disconnect();
    EXPECT_FALSE(session->isLive()) << "ended by the user";

    // The phases share one session, so each connect also has to clear the end left by the phase
    // before it.
    session->connect();
    transport->comeUp();
    transport->deliver("Auto-login failed\r\n");
    EXPECT_FALSE(session->isLive()) << "refused";

    session->connect();
    EXPECT_TRUE(session->isLive());
    // It takes maxReconnectAttempts + 1 failures: the earlier ones each schedule a retry, and the
    // last finds the schedule used up. One minute is longer than the longest wait of 30s, so each
    // retry has fired before the next failure.
    for (int attempt = 0; attempt <= ForumsSession::maxReconnectAttempts; ++attempt) {
        transport->fail();
        clock.advance(1min);
    }
    ASSERT_TRUE(session->hasGivenUp());
    EXPECT_FALSE(session->isLive()) << "given up";
}

TEST_F(ForumsSessionTest, TheSecondRefusalTextIsFoundBehindASequenceThatIsNoColour)
{
    session->connect();
    transport->comeUp();
    // The cursor move runs to the next "m", as the board's colour cleaning does.
    transport->deliver("\x1b[2Jhome This board requires auto-login credentials\r\n");
    // Cleaning removes everything from the escape to the "m" of "home" and leaves "e This board
    // requires auto-login credentials", in which the refusal text is still found.
    EXPECT_EQ(session->connectionError(), ForumsSession::loginFailedText);
}

TEST_F(ForumsSessionTest, FailuresWaitLongerEachTimeAndTheEleventhGivesUp)
{
    session->connect();
    // The waits double from 2s and are capped at 30s, so the fifth is 30s and not 32s. Stopping
    // 1ms short and then adding that 1ms pins down each wait from both sides.
    const int waits[] = { 2, 4, 8, 16, 30, 30, 30, 30, 30, 30 };
    for (int attempt = 1; attempt <= 10; ++attempt) {
        const std::size_t before = transport->connects.size();
        transport->fail();
        EXPECT_TRUE(session->isReconnecting());
        EXPECT_EQ(session->reconnectAttempt(), attempt);
        clock.advance(std::chrono::seconds(waits[attempt - 1]) - 1ms);
        EXPECT_EQ(transport->connects.size(), before) << "attempt " << attempt;
        clock.advance(1ms);
        EXPECT_EQ(transport->connects.size(), before + 1) << "attempt " << attempt;
    }
    EXPECT_FALSE(session->hasGivenUp());
    // By now there have been eleven connects, the first and ten retries. This eleventh failure
    // schedules nothing, so the count is still 11 ten minutes later.
    transport->fail();
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_TRUE(session->hasGivenUp());
    EXPECT_EQ(session->connectionError(), "Couldn't reach Tavren. Try again later.");
    EXPECT_TRUE(forumsLog().contains("[ForumsSession] Reconnecting in 8s (attempt 3)"));
    EXPECT_EQ(forumsLog().last(), "[ForumsSession] Max reconnect attempts reached, giving up");
    clock.advance(10min);
    EXPECT_EQ(transport->connects.size(), 11u);
}

TEST_F(ForumsSessionTest, PacketModeStartsTheScheduleAfreshAndALossKeepsTheForumState)
{
    session->connect();
    transport->fail();
    clock.advance(2s);
    transport->fail();
    EXPECT_EQ(session->reconnectAttempt(), 2);
    clock.advance(4s);
    transport->comeUp();
    transport->deliver(forumsMarker + ScriptedTransport::jsonFrame(treeJson()));
    // Reaching packet mode puts the count back to 0, so the loss below waits 2s as attempt 1 and
    // not 8s as attempt 3.
    EXPECT_EQ(session->reconnectAttempt(), 0);
    EXPECT_FALSE(session->isReconnecting());

    transport->lose();
    EXPECT_FALSE(session->isForumsConnected());
    EXPECT_EQ(session->reconnectAttempt(), 1);
    EXPECT_EQ(session->selectedForumId(), "f1");
    EXPECT_EQ(session->conferences().size(), 2);
    const std::size_t before = transport->connects.size();
    clock.advance(2s);
    EXPECT_EQ(transport->connects.size(), before + 1);
}

TEST_F(ForumsSessionTest, DisconnectDuringAWaitCancelsItAndStartsTheCountAfresh)
{
    session->connect();
    transport->fail();
    session->disconnect();
    EXPECT_FALSE(session->isReconnecting());
    EXPECT_EQ(session->reconnectAttempt(), 0);
    clock.advance(10min);
    EXPECT_EQ(transport->connects.size(), 1u);
    // Shows that the timer itself is gone; one that still fired but did nothing would pass the
    // connect count above.
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(ForumsSessionTest, DisconnectInPacketModeLogsOffAndClosesAFifthOfASecondLater)
{
    enterPacketMode();
    session->disconnect();
    EXPECT_EQ(types(sent()), QStringList({ "logoff" }));
    EXPECT_FALSE(session->isForumsConnected());
    // The logoff frame is already out, while the close waits for the delay. The session counts as
    // disconnected in the meantime.
    clock.advance(ForumsSession::logoffCloseDelay - 1ms);
    EXPECT_EQ(*transport->closes, 0);
    clock.advance(1ms);
    EXPECT_EQ(*transport->closes, 1);
    // A loss reported after the user's own close must not start the retry schedule.
    transport->lose();
    clock.advance(10min);
    EXPECT_EQ(transport->connects.size(), 1u);
}

TEST_F(ForumsSessionTest, ConnectCancelsTheCloseOfAnEarlierLogoff)
{
    enterPacketMode();
    session->disconnect();
    session->connect();
    // One second is past the logoff delay, so a close left over from the disconnect would hit the
    // new connection here.
    clock.advance(1s);
    EXPECT_EQ(*transport->closes, 0);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(ForumsSessionTest, DisconnectBeforeTheMarkerClosesAtOnce)
{
    session->connect();
    transport->comeUp();
    // Without packet mode there is no logoff frame to send, and so no delay before the close.
    session->disconnect();
    EXPECT_EQ(*transport->closes, 1);
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ForumsSessionTest, APortOutsideTheRangeIsReportedAndNotConnected)
{
    // 0 and 65536 are the nearest values outside the valid ports 1 to 65535. For each one the
    // session sets its error without calling connect on the transport.
    for (qint64 port : { qint64(0), qint64(65536), qint64(-1) }) {
        makeSession(forumsBoard(port));
        session->connect();
        EXPECT_TRUE(transport->connects.empty()) << port;
        EXPECT_EQ(session->connectionError(), "The port of Tavren is not valid.") << port;
    }
}

TEST_F(ForumsSessionTest, AnOversizeFrameIsALossAndTheScheduleReconnects)
{
    enterPacketMode();
    // A type byte of 1 and the length 0x7fffffff, close to 2 GiB. The header alone ends the
    // connection; no byte of the payload has to arrive first.
    QByteArray header("\x01\x7f\xff\xff\xff", 5);
    transport->deliver(header);
    ASSERT_EQ(transport->closedAsLost.size(), 1u);
    // closedAsLost holds what the session asked for. The loss itself is reported by the transport,
    // and from there the ordinary schedule runs with its first wait of 2s.
    transport->lose();
    EXPECT_TRUE(session->isReconnecting());
    clock.advance(2s);
    EXPECT_EQ(transport->connects.size(), 2u);
}

TEST_F(ForumsSessionTest, AThreadAskedForBeforeTheTreeOpensWhenItComes)
{
    session->open("f2", "100");
    // A later request replaces the waiting one, so f3 and 200 win over f2 and 100. While a thread
    // waits, the tree must not select its first forum, f1.
    session->open("f3", "200");
    EXPECT_FALSE(session->autoSelectsFirstForum());
    EXPECT_EQ(session->threadToOpen(), std::pair(QString("f3"), QString("200")));
    enterPacketMode();
    event(treeJson());
    EXPECT_EQ(session->selectedForumId(), "f3");
    EXPECT_EQ(session->openThreadRootId(), "200");
    EXPECT_EQ(session->threadToOpen(), std::nullopt);
    // The forum's list is asked for before the thread. Selecting a forum clears the open thread,
    // so the opposite order would lose the thread just opened.
    const QList<QJsonObject> frames = sent();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0], QJsonObject({ { "type", "threads" }, { "forumId", "f3" } }));
    EXPECT_EQ(frames[1], QJsonObject({ { "type", "thread" }, { "rootId", "200" } }));

    // Once connected, a link opens at once.
    transport->forgetSent();
    session->open("f1", "300");
    EXPECT_EQ(types(sent()), QStringList({ "threads", "thread" }));
}

TEST_F(ForumsSessionTest, AnUnansweredPostIsForgottenWithTheConnection)
{
    enterPacketMode();
    EXPECT_TRUE(session->reply("5", "hi"));
    EXPECT_TRUE(session->isPosting());
    // The answer could only have come over the lost connection, so isPosting would stay true for
    // good if the loss did not reset it.
    transport->lose();
    EXPECT_FALSE(session->isPosting());
    // Without a connection nothing goes out, and nothing waits for an answer.
    EXPECT_FALSE(session->postThread("f1", "s", "b"));
    EXPECT_FALSE(session->isPosting());
}

} // namespace
} // namespace tavren::test
