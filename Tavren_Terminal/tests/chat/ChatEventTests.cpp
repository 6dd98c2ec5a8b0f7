/*
 * Feeds board events as JSON to a chat session and checks the state, callbacks and outgoing calls
 * that follow. The fixture builds the session on a scripted transport and a clock that the tests
 * move by hand, with recorders in place of the uploader and the notifier, and brings it to packet
 * mode before a test body runs. A test then sends events in the order a board would, moves the
 * clock where timing matters, and reads the session or the recorders. The Qt timer test stands
 * apart: it builds its own session, because it needs real timers.
 */
#include "ChatSessionFixture.h"

#include "TavrenANSI/Log.h"
#include "chat/ClosedDMStore.h"

#include <QFile>
#include <QTimer>

using namespace tavren;
using namespace tavren::test;

namespace {

// Keeps the file and address pairs it is handed and sends nothing, so a test sees the address as
// the session passed it on, after any change of host.
struct RecordingUploader final : AttachmentUploader {
    void uploadChatAttachment(const QUrl& file, const QUrl& upload) override
    {
        uploads.append({ file, upload });
    }
    QList<QPair<QUrl, QUrl>> uploads;
};

struct RecordingNotifier final : ChatNotifierLink {
    void registerSession(ChatSession* session) override { registered.append(session); }
    void handleNotificationEvent(const QJsonObject& event, const Favorite& board) override
    {
        // Of the board only the host is kept, which is enough to show that the event came with the
        // session's own board.
        events.append({ event, board.host });
    }
    QList<ChatSession*> registered;
    QList<QPair<QJsonObject, QString>> events;
};

class ChatEventTest : public ChatSessionTest {
protected:
    // Fills the inherited transport and session, so inherited helpers such as enterPacketMode()
    // act on the session that has the recorders attached.
    ChatEventTest()
    {
        ChatSession::Services services;
        auto owned = std::make_unique<ScriptedTransport>();
        // Take the plain pointer before the move below, which leaves owned null. The transport
        // then belongs to the session, so the pointer must not be used after the session is gone.
        transport = owned.get();
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        services.uploader = &uploader;
        services.notifier = &notifier;
        session = std::make_unique<ChatSession>(boardFavorite(), "alice", "secret", std::move(services));
        enterPacketMode();
    }
    void openRoom(const QString& name)
    {
        event({ { "type", "channel" }, { "name", name } });
        advance(1s);
    }

    RecordingUploader uploader;
    RecordingNotifier notifier;
};

} // namespace

// A notification goes to the notifier with the board it came from and adds no chat line.
TEST_F(ChatEventTest, TheNotifierHearsOfTheSessionAndItsNotifications)
{
    ASSERT_EQ(notifier.registered.size(), 1);
    EXPECT_EQ(notifier.registered[0], session.get());
    event({ { "type", "notification" }, { "id", 7 }, { "from", "bob" } });
    ASSERT_EQ(notifier.events.size(), 1);
    EXPECT_EQ(notifier.events[0].second, "bbs.example");
    EXPECT_EQ(session->chatMessages().size(), 0);
}

// A missing type and a type that isn't text both fall back to "message", while an unknown text
// type such as "poll" is kept as it came.
TEST_F(ChatEventTest, EventsWithoutOrWithUnknownTypesBecomeChatLines)
{
    openRoom("lobby");
    event({ { "user", "bob" }, { "body", "no type" } });
    event({ { "type", "poll" }, { "user", "bob" }, { "body", "vote" } });
    event({ { "type", 5 }, { "body", "typed" } });
    ASSERT_EQ(session->chatMessages().size(), 3);
    EXPECT_EQ(session->chatMessages().at(0).type, "message");
    EXPECT_EQ(session->chatMessages().at(1).type, "poll");
    EXPECT_EQ(session->chatMessages().at(2).type, "message");
}

// Room names are compared with case. Of the four events, "lobby" is the room on view and "nowhere"
// isn't in the list, so just the two for "LOBBY" count and its unread number ends at 2.
TEST_F(ChatEventTest, RoomActivityCountsOnlyOtherKnownRoomsExactly)
{
    event({ { "type", "channelList" },
        { "channels",
            QJsonArray { QJsonObject { { "name", "lobby" } }, QJsonObject { { "name", "Lobby2" } },
                QJsonObject { { "name", "LOBBY" } } } } });
    openRoom("lobby");
    for (const char* room : { "lobby", "nowhere", "LOBBY", "LOBBY" })
        event({ { "type", "roomActivity" }, { "channel", room } });
    EXPECT_EQ(session->chatChannels()[0].unread, 0);
    EXPECT_EQ(session->chatChannels()[1].unread, 0);
    EXPECT_EQ(session->chatChannels()[2].unread, 2);
    // Opening a room clears its count; a room list reads the room on view as 0 unread.
    openRoom("LOBBY");
    EXPECT_EQ(session->chatChannels()[2].unread, 0);
}

TEST_F(ChatEventTest, ChannelAndDMViewSwitchTheConversationOnView)
{
    std::vector<std::pair<std::optional<QString>, std::optional<QString>>> reads;
    // Collects the read reports in order. Each carries either a room or a user, with the other
    // left empty.
    session->onRead
        = [&](std::optional<QString> room, std::optional<QString> user) { reads.emplace_back(room, user); };
    // The pending request is for "Games" and the board answers "games"; the answer must still
    // settle it, so this match ignores case.
    session->open("Games", std::nullopt);
    event({ { "type", "channel" }, { "name", "games" }, { "topic", "Play" }, { "lastRead", 12 } });
    EXPECT_FALSE(session->pendingOpen());
    EXPECT_EQ(session->chatChannelTopic(), QString("Play"));
    EXPECT_EQ(session->lastReadMessageId(), 12);

    // The conversation starts out marked as closed, so the empty list checked below shows that
    // opening it removed the mark.
    ClosedDMStore::markDMClosed(defaults, "bob", std::nullopt, "bbs.example_2323");
    session->open(std::nullopt, "BOB");
    event({ { "type", "dmView" }, { "user", "bob" }, { "channelName", "dm-7" }, { "lastRead", "12" } });
    EXPECT_FALSE(session->pendingOpen());
    EXPECT_EQ(session->viewingDMUser(), QString("bob"));
    EXPECT_EQ(session->viewingDMChannel(), QString("dm-7"));
    EXPECT_EQ(session->chatChannelName(), QString("games")); // kept under the conversation
    EXPECT_FALSE(session->lastReadMessageId()); // text is no number
    EXPECT_TRUE(ClosedDMStore::closedDMs(defaults, "bbs.example_2323").isEmpty());
    EXPECT_EQ(session->conversationKey(), QString("@bob"));

    event({ { "type", "channel" }, { "name", "lobby" }, { "topic", 3 } });
    EXPECT_FALSE(session->viewingDMUser());
    EXPECT_FALSE(session->viewingDMChannel());
    EXPECT_FALSE(session->chatChannelTopic());
    // One report for each switch of view and none for the open() calls, which would have added
    // entries with the names as asked for.
    EXPECT_EQ(reads, (decltype(reads) { { "games", {} }, { {}, "bob" }, { "lobby", {} } }));
}

TEST_F(ChatEventTest, ListsAreReplacedAndAbsenceMeansEmptyWhereItShould)
{
    event({ { "type", "blocks" }, { "users", QJsonArray { "a", "b" } } });
    event({ { "type", "notifyPrefs" },
        { "prefs", QJsonArray { QJsonObject { { "target", "#Lobby" }, { "level", "all" } } } } });
    EXPECT_EQ(session->blockedUsers(), QStringList({ "a", "b" }));
    EXPECT_EQ(session->notifyPrefs().value("#lobby").level, "all");
    // One entry that isn't text voids the whole list; "a" isn't kept on its own.
    event({ { "type", "blocks" }, { "users", QJsonArray { "a", 3 } } });
    EXPECT_TRUE(session->blockedUsers().isEmpty());
    event({ { "type", "notifyPrefs" } });
    EXPECT_TRUE(session->notifyPrefs().isEmpty());

    const QJsonArray names { QJsonObject { { "name", "bob" } }, QJsonObject { { "name", "Alice" } },
        QJsonObject { { "name", "carol" } } };
    event({ { "type", "directory" }, { "users", names } });
    // The same names go to both lists: the directory is sorted without regard to case, while the
    // user list keeps the board's order.
    event({ { "type", "userList" }, { "users", names }, { "avatars", QJsonObject { { "bob", "cat" } } } });
    auto namesOf = [](const QList<ChatUserPresence>& people) {
        QStringList out;
        for (const ChatUserPresence& p : people)
            out.append(p.name);
        return out;
    };
    EXPECT_EQ(namesOf(session->directory()), QStringList({ "Alice", "bob", "carol" }));
    EXPECT_EQ(namesOf(session->chatUsers()), QStringList({ "bob", "Alice", "carol" }));
    // With no "users" key the three people stay; the empty array sent further down does clear
    // them.
    event({ { "type", "userList" }, { "avatars", QJsonObject { { "carol", "dog" } } } });
    EXPECT_EQ(session->avatars().value("carol"), "dog");
    EXPECT_EQ(session->chatUsers().size(), 3);
    event({ { "type", "userList" }, { "avatars", QJsonObject { { "x", 1 } } }, { "users", QJsonArray() } });
    EXPECT_EQ(session->avatars().value("carol"), "dog"); // not all texts: kept
    EXPECT_TRUE(session->chatUsers().isEmpty());
    event({ { "type", "channelList" } });
    event({ { "type", "dmList" } });
    EXPECT_TRUE(session->chatChannels().isEmpty());
}

// Carol's notice at 3 s restarts the wait, so the name lasts until 8 s. The check at 7.999 s would
// fail if bob's timer, due at 5 s, were still running.
TEST_F(ChatEventTest, TypingClearsFiveSecondsAfterTheLastNotice)
{
    event({ { "type", "typing" }, { "user", "bob" } });
    advance(3s);
    event({ { "type", "typing" }, { "user", "carol" } });
    advance(4999ms);
    EXPECT_EQ(session->typingUser(), QString("carol"));
    advance(1ms);
    EXPECT_FALSE(session->typingUser());
}

TEST_F(ChatEventTest, AFloodOfTypingKeepsOneTimer)
{
    const std::size_t before = clock.pendingCount();
    for (int i = 0; i < 20000; ++i)
        event({ { "type", "typing" }, { "user", "bob" } });
    EXPECT_EQ(clock.pendingCount(), before + 1);
}

// The real scheduler: every cancelled timer stops at once (its object goes once the event loop runs).
TEST(ChatTypingTimers, AFloodOfTypingLeavesOneLiveQtTimer)
{
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    auto owned = std::make_unique<ScriptedTransport>();
    ScriptedTransport* transport = owned.get();
    ChatSession::Services services;
    services.transport = std::move(owned);
    services.defaults = &defaults; // the system scheduler
    ChatSession session(boardFavorite(), "alice", "secret", std::move(services));
    session.connect();
    transport->comeUp();
    transport->deliver(marker);
    // Counts active timers and not just children, since the flood below never returns to the event
    // loop and stopped timers may still be attached to the session.
    const auto liveTimers = [&] {
        const QList<QTimer*> timers = session.findChildren<QTimer*>();
        return std::count_if(timers.begin(), timers.end(), [](QTimer* t) { return t->isActive(); });
    };
    // The session may have other timers running, so the test compares against this count and not
    // against zero.
    const auto before = liveTimers();
    for (int i = 0; i < 20000; ++i)
        transport->deliver(ScriptedTransport::jsonFrame({ { "type", "typing" }, { "user", "bob" } }));
    EXPECT_EQ(liveTimers(), before + 1);
    session.disconnect();
}

TEST_F(ChatEventTest, UploadReadyUploadsThePendingFileToAnHttpAddressOnTheBoardsHost)
{
    const QUrl file = QUrl::fromLocalFile("/tmp/picture.png");
    struct Case {
        const char* url;
        std::optional<QString> expected;
    };
    // A loopback host is replaced by the board's, with scheme, port, path and query kept:
    // localhost:8080 becomes bbs.example:8080. Another web host passes unchanged, and an empty
    // expectation means that no upload may start.
    const Case cases[] = {
        { "http://localhost:8080/up/1?token=abc", "http://bbs.example:8080/up/1?token=abc" },
        { "https://127.0.0.2/up", "https://bbs.example/up" },
        { "https://files.example/up", "https://files.example/up" },
        { "file:///etc/passwd", {} },
        { "javascript:alert(1)", {} },
        { "not an address", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        uploader.uploads.clear();
        session->requestChatUpload(file);
        event({ { "type", "uploadReady" }, { "url", c.url } });
        if (c.expected) {
            ASSERT_EQ(uploader.uploads.size(), 1);
            EXPECT_EQ(uploader.uploads[0].first, file);
            EXPECT_EQ(uploader.uploads[0].second.toString(), *c.expected);
            EXPECT_FALSE(session->pendingChatFileURL());
            EXPECT_FALSE(session->pendingUploadURL());
        } else {
            EXPECT_TRUE(uploader.uploads.isEmpty());
            EXPECT_EQ(session->pendingChatFileURL(), file); // waits for the next answer
            // A usable address uses up the file still waiting, so the next case doesn't start with
            // a leftover.
            event({ { "type", "uploadReady" }, { "url", "http://localhost/next" } });
        }
    }
    uploader.uploads.clear();
    // With no file waiting, the address is kept for later, already changed to the board's host.
    event({ { "type", "uploadReady" }, { "url", "http://localhost/spare" } });
    EXPECT_TRUE(uploader.uploads.isEmpty());
    EXPECT_EQ(session->pendingUploadURL(), QUrl("http://bbs.example/spare"));
}

TEST_F(ChatEventTest, TheUploadAddressIsLoggedWithoutItsToken)
{
    QTemporaryDir logDir;
    Log::resetForTesting();
    Log::setLogFilePath(logDir.filePath("client.log").toStdString());
    Log::setDebugLogging(true);
    event({ { "type", "uploadReady" }, { "url", "https://localhost:8443/upload/7?token=SECRET#frag" } });
    Log::setDebugLogging(false);
    Log::resetForTesting();
    QFile file(logDir.filePath("client.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("[ChatSession] uploadReady received: https://bbs.example:8443/upload/7"))
        << text.toStdString();
    // The check above matches only the start of the address and would pass with the query still
    // attached, so the token needs its own check.
    EXPECT_FALSE(text.contains("SECRET"));
}
