// A chat session as the application makes it: its board's notifications reach the process's notifier
// through the link, which reads the session to tell what is on screen; the chat window's stand-in shows
// the session's state and messages.

#include "ChatSessionFixture.h"
#include "NotificationTestSupport.h"

#include "notifications/ChatNotifierLinkAdapter.h"
#include "shell/ui/ChatPlaceholderView.h"

#include <QLabel>
#include <QListView>

using namespace tavren;
using namespace tavren::test;

namespace {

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

    void makeSession(const Favorite& board)
    {
        auto owned = std::make_unique<ScriptedTransport>();
        transport_ = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock_;
        services.defaults = &NotificationFixture::defaults();
        services.notifier = link_.get();
        session_ = std::make_unique<ChatSession>(board, "alice", "secret", std::move(services));
    }

    void enterRoom(const QString& room)
    {
        session_->connect();
        transport_->comeUp();
        transport_->deliver("Welcome\r\n" + marker);
        event({ { "type", "channel" }, { "name", room } });
        clock_.advance(std::chrono::seconds(1)); // the opening phase ends without a burst
    }

    void event(const QJsonObject& object) { transport_->deliver(ScriptedTransport::jsonFrame(object)); }

    static QJsonObject notification(qint64 id, const QString& room)
    {
        return { { "type", "notification" }, { "id", id }, { "from", "bob" }, { "room", room },
            { "body", "hello" } };
    }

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
    EXPECT_EQ(notifier_->unread().value(board_.id), 1);
    event(notification(6, QStringLiteral("games")));
    ASSERT_EQ(center_.shown.size(), 1);
    EXPECT_TRUE(center_.shown[0].title.contains(QStringLiteral("bob")));

    // A session that is gone is no longer read.
    session_.reset();
    EXPECT_FALSE(notifier_->isOnScreen(board_.id, QStringLiteral("lobby"), std::nullopt));
}

TEST_F(ChatWiringTest, TheChatStandInFollowsTheSessionsStateAndMessages)
{
    makeSession(board_);
    ChatPlaceholderView view(*session_);
    auto* status = view.findChild<QLabel*>(QStringLiteral("chatStatus"));
    auto* list = view.findChild<QListView*>(QStringLiteral("chatMessages"));
    ASSERT_TRUE(status && list);
    EXPECT_EQ(status->text(), QStringLiteral("Connecting to chat..."));

    enterRoom(QStringLiteral("lobby"));
    EXPECT_EQ(status->text(), QStringLiteral("lobby"));
    event({ { "type", "message" }, { "user", "bob" }, { "body", "hi all" }, { "messageId", 1 } });
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), QStringLiteral("bob: hi all"));

    // The conversation is known, so a lost connection keeps it with the banner's words.
    transport_->lose();
    EXPECT_EQ(status->text(), QStringLiteral("Reconnecting…"));
    EXPECT_EQ(list->model()->rowCount(), 1);
}

TEST_F(ChatWiringTest, TheChatStandInNamesTheFailureAndTheReconnectAttempt)
{
    Favorite badPort = board_;
    badPort.port = 0;
    makeSession(badPort);
    session_->connect();
    EXPECT_EQ(ChatPlaceholderView::statusText(*session_),
        QStringLiteral("Connection Failed\n") + ChatSession::invalidPortText);

    // Lost before any conversation opened: the reconnecting screen with its attempt.
    makeSession(board_);
    session_->connect();
    transport_->comeUp();
    transport_->deliver("Welcome\r\n" + marker);
    transport_->lose();
    ASSERT_TRUE(session_->isReconnecting());
    EXPECT_EQ(ChatPlaceholderView::statusText(*session_),
        QStringLiteral("Reconnecting...\nAttempt %1 of 5").arg(session_->reconnectAttempt()));
}

} // namespace
