// A chat session as the application makes it: its board's notifications reach the process's notifier
// through the link, which reads the session to tell what is on screen; the chat window's texts follow the
// session's state.

#include "ChatSessionFixture.h"
#include "NotificationTestSupport.h"

#include "chat/ChatWindowText.h"
#include "notifications/ChatNotifierLinkAdapter.h"

using namespace tavren;
using namespace tavren::test;

namespace {

// Drives a real ChatSession and ChatNotifier over scripted parts: the transport delivers what the
// board would send, and the clock moves only when a test advances it. The constructor builds the
// notifier and its link once; makeSession then joins a session to both, and must run before
// enterRoom or event, since transport_ is null until then. Frames go in through the transport, and
// results are read from the notifier's records or from ChatWindowText on a state taken from the
// session.
class ChatWiringTest : public testing::Test, protected NotificationFixture {
protected:
    ChatWiringTest()
    {
        ChatNotifier::Services services;
        services.defaults = &NotificationFixture::defaults();
        services.center = &center_;
        services.badge = &badge_;
        services.isApplicationActive = [] { return true; };
        notifier_ = std::make_unique<ChatNotifier>(std::move(services));
        notifier_->start();
        link_ = std::make_unique<ChatNotifierLinkAdapter>(*notifier_);
    }

    // May be called again within a test. The new session is built before the assignment destroys
    // the old one, so both briefly share the link and the clock.
    void makeSession(const Favorite& board)
    {
        auto owned = std::make_unique<ScriptedTransport>();
        // Kept before ownership moves into the session. The pointer is valid only as long as that
        // session lives.
        transport_ = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock_;
        services.defaults = &NotificationFixture::defaults();
        services.notifier = link_.get();
        session_ = std::make_unique<ChatSession>(board, "alice", "secret", std::move(services));
    }

    // One test has already called connect() before this, so a second call while connecting must
    // leave the attempt usable.
    void enterRoom(const QString& room)
    {
        session_->connect();
        transport_->comeUp();
        transport_->deliver("Welcome\r\n" + marker);
        event({ { "type", "channel" }, { "name", room } });
        clock_.advance(std::chrono::seconds(1)); // the opening phase ends without a burst
    }

    // Tests check the outcome on the following line without advancing the clock, so a frame has to
    // take full effect during this call.
    void event(const QJsonObject& object) { transport_->deliver(ScriptedTransport::jsonFrame(object)); }

    static QJsonObject notification(qint64 id, const QString& room)
    {
        return { { "type", "notification" }, { "id", id }, { "from", "bob" }, { "room", room },
            { "body", "hello" } };
    }

    // Members are destroyed in reverse order, so the session goes before the clock and link it
    // holds as plain pointers, the link before the notifier it refers to, and the notifier before
    // the center and badge.
    FakeCenter center_;
    FakeBadge badge_;
    std::unique_ptr<ChatNotifier> notifier_;
    std::unique_ptr<ChatNotifierLinkAdapter> link_;
    ManualScheduler clock_;
    ScriptedTransport* transport_ = nullptr;
    std::unique_ptr<ChatSession> session_;
    const Favorite board_ = boardFavorite();
};

TEST_F(ChatWiringTest, TheBoardsNotificationsReachTheNotifierUnlessTheRoomIsOnScreen)
{
    makeSession(board_);
    EXPECT_FALSE(notifier_->isOnScreen(board_.id, QStringLiteral("lobby"), std::nullopt))
        << "not connected yet";
    enterRoom(QStringLiteral("lobby"));
    ASSERT_TRUE(session_->isChatConnected());
    EXPECT_TRUE(notifier_->isOnScreen(board_.id, QStringLiteral("lobby"), std::nullopt));

    event(notification(5, QStringLiteral("lobby")));
    EXPECT_TRUE(center_.shown.isEmpty()) << "the room is on screen";
    // The count tells a notification that was held back from one that never arrived: it is unread
    // although nothing was shown.
    EXPECT_EQ(notifier_->unread().value(board_.id), 1);
    event(notification(6, QStringLiteral("games")));
    ASSERT_EQ(center_.shown.size(), 1);
    EXPECT_TRUE(center_.shown[0].title.contains(QStringLiteral("bob")));

    // A session that is gone is no longer read.
    session_.reset();
    EXPECT_FALSE(notifier_->isOnScreen(board_.id, QStringLiteral("lobby"), std::nullopt));
}

TEST_F(ChatWiringTest, TheChatWindowsTextsFollowTheSessionsState)
{
    makeSession(board_);
    session_->connect();
    // Takes a new state at each call, so checks made after enterRoom or lose see the session as it
    // is then.
    auto state = [&] { return ChatWindowState::of(*session_); };
    EXPECT_EQ(ChatWindowText::screen(state()), ChatScreen::connecting);
    EXPECT_EQ(ChatWindowText::title(state()), QStringLiteral("Chat"));

    enterRoom(QStringLiteral("lobby"));
    EXPECT_EQ(ChatWindowText::screen(state()), ChatScreen::conversation);
    EXPECT_EQ(ChatWindowText::title(state()), QStringLiteral("#lobby"));
    EXPECT_EQ(ChatWindowText::bannerText(state()), std::nullopt);

    // The conversation is known, so a lost connection keeps it under the banner.
    transport_->lose();
    EXPECT_EQ(ChatWindowText::screen(state()), ChatScreen::conversation);
    EXPECT_EQ(ChatWindowText::bannerText(state()), QStringLiteral("Reconnecting…"));
}

TEST_F(ChatWiringTest, TheChatWindowNamesTheFailureTheAttemptAndTheEndOfRetrying)
{
    Favorite badPort = board_;
    // Port 0 fails within connect() itself, with no transport or clock step. Unlike the failure
    // after retrying below, it offers no Try Again.
    badPort.port = 0;
    makeSession(badPort);
    session_->connect();
    EXPECT_EQ(ChatWindowText::screen(ChatWindowState::of(*session_)), ChatScreen::failed);
    EXPECT_EQ(ChatWindowText::failureText(ChatWindowState::of(*session_)), ChatSession::invalidPortText);
    EXPECT_FALSE(ChatWindowText::offersTryAgain(ChatWindowState::of(*session_)));

    // Lost before any conversation opened: the reconnecting screen with its attempt.
    makeSession(board_);
    session_->connect();
    transport_->comeUp();
    transport_->deliver("Welcome\r\n" + marker);
    transport_->lose();
    ASSERT_TRUE(session_->isReconnecting());
    EXPECT_EQ(ChatWindowText::screen(ChatWindowState::of(*session_)), ChatScreen::reconnecting);
    // The attempt number comes from the session but the 5 is written out, so changing
    // maxReconnectAttempts fails here.
    EXPECT_EQ(ChatWindowText::attemptText(session_->reconnectAttempt(), ChatSession::maxReconnectAttempts),
        QStringLiteral("Attempt %1 of 5").arg(session_->reconnectAttempt()));

    // Every attempt refused: once the session stops, the window says so instead of spinning for ever.
    std::size_t seen = transport_->connects.size();
    // At most 600 steps of 100 ms, one simulated minute, so a session that never stops retrying
    // cannot hang the test.
    for (int step = 0; step < 600 && session_->isReconnecting(); ++step) {
        clock_.advance(std::chrono::milliseconds(100));
        // A longer connects list means a new attempt has begun; it is refused once, and seen is
        // moved up so that the next step waits for another.
        if (transport_->connects.size() > seen) {
            seen = transport_->connects.size();
            transport_->fail();
        }
    }
    // Tells a session that gave up from a loop that merely ran out of steps.
    ASSERT_TRUE(session_->hasGivenUp());
    const ChatWindowState gaveUp = ChatWindowState::of(*session_);
    EXPECT_EQ(ChatWindowText::screen(gaveUp), ChatScreen::failed);
    EXPECT_EQ(ChatWindowText::failureText(gaveUp), QStringLiteral("Lost the connection to the board."));
    EXPECT_TRUE(ChatWindowText::offersTryAgain(gaveUp));
}

} // namespace
