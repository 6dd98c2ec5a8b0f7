/*
 * Feeds board events to a session that has a room on view and checks what they do to its lists:
 * lines, people, direct conversations, previews and reactions. A message number ties events
 * together: a repeated number updates its line, and edits, deletes, reactions and history look
 * lines up by it. What is on view decides whether a line is shown or only filed under its
 * conversation. Checks build on each other within a test, so an event added in the middle can
 * change the counts that follow.
 */
#include "ChatSessionFixture.h"

using namespace tavren;
using namespace tavren::test;

namespace {

QJsonObject message(qint64 number, const QString& user = "bob", const QString& body = {})
{
    return { { "type", "message" }, { "user", user },
        { "body", body.isEmpty() ? "message " + QString::number(number) : body }, { "messageId", number } };
}

class ChatMessageEventTest : public ChatSessionTest {
protected:
    ChatMessageEventTest()
    {
        enterPacketMode();
        openRoom("lobby");
    }
    void openRoom(const QString& name)
    {
        event({ { "type", "channel" }, { "name", name } });
        advance(1s); // the opening phase ends without a burst
    }
    QStringList bodies() const
    {
        QStringList out;
        for (qsizetype i = 0; i < session->chatMessages().size(); ++i)
            out.append(session->chatMessages().at(i).body);
        return out;
    }
};

} // namespace

TEST_F(ChatMessageEventTest, ALineIsBuiltFromTheEventsKeys)
{
    // The address names localhost, which would point at the user's own machine, so the host is
    // replaced by the board's while port 9000 and the path are kept. In the second event each
    // unusable value is dropped on its own and the line still appears: ftp gives no address, a
    // size in words no size, a fractional time the current one.
    event({ { "type", "attachment" }, { "user", "bob" }, { "body", "file.zip" }, { "channel", "lobby" },
        { "messageId", 5 }, { "edited", true }, { "url", "http://localhost:9000/f/5" }, { "size", 1234 },
        { "timestamp", "2026-01-02T03:04:05Z" } });
    event({ { "type", "attachment" }, { "url", "ftp://localhost/f" }, { "size", "big" },
        { "timestamp", "2026-01-02T03:04:05.5Z" } });
    ASSERT_EQ(session->chatMessages().size(), 2);
    const ClientChatMessage& first = session->chatMessages().at(0);
    EXPECT_EQ(first.attachmentURL, QUrl("http://bbs.example:9000/f/5"));
    EXPECT_EQ(first.attachmentSize, 1234);
    EXPECT_EQ(first.timestamp, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));
    EXPECT_TRUE(first.edited);
    EXPECT_EQ(first.channel, "lobby");
    const ClientChatMessage& second = session->chatMessages().at(1);
    EXPECT_FALSE(second.attachmentURL);
    EXPECT_FALSE(second.attachmentSize);
    EXPECT_EQ(second.timestamp, clock.now()); // fractional seconds are not read
    EXPECT_EQ(second.username, "");
}

TEST_F(ChatMessageEventTest, AKnownNumberUpdatesItsLineInsteadOfAddingOne)
{
    event(message(1));
    // An update in place must not scroll, so the trigger is read after the first message. The last
    // event has the same text but no number, so it becomes a new line.
    const int scroll = session->chatScrollTrigger();
    QJsonObject again = message(1, "bob", "fixed");
    again["edited"] = true;
    event(again);
    EXPECT_EQ(bodies(), QStringList({ "fixed" }));
    EXPECT_TRUE(session->chatMessages().at(0).edited);
    EXPECT_EQ(session->chatScrollTrigger(), scroll);
    event({ { "type", "message" }, { "body", "fixed" } });
    EXPECT_EQ(session->chatMessages().size(), 2);
}

TEST_F(ChatMessageEventTest, JoinAndLeaveChangeThePeopleAndAddLines)
{
    event({ { "type", "userList" }, { "users", QJsonArray { QJsonObject { { "name", "carol" } } } } });
    event({ { "type", "join" }, { "user", "Bob" } });
    event({ { "type", "join" }, { "user", "Bob" } });
    event({ { "type", "join" }, { "user", "" } });
    ASSERT_EQ(session->chatUsers().size(), 2);
    EXPECT_EQ(session->chatUsers()[0].name, "Bob");
    event({ { "type", "leave" }, { "user", "carol" } });
    EXPECT_EQ(session->chatUsers().size(), 1);
    // Four lines from three joins and one leave: the repeated Bob and the empty name add a line
    // each but no person. The user list adds none.
    EXPECT_EQ(session->chatMessages().size(), 4);
}

TEST_F(ChatMessageEventTest, DirectMessagesGoToTheirConversationOrTheList)
{
    event({ { "type", "dmList" },
        { "conversations",
            QJsonArray {
                QJsonObject { { "channelName", "dm-a" }, { "otherUser", "ann" }, { "unreadCount", 2 } },
                QJsonObject { { "channelName", "dm-b" }, { "otherUser", "bob" } } } } });
    // dm-b isn't on view, so the message goes to the list: the conversation moves to the front and
    // its unread count, taken as 0 when the board gave none, becomes 1.
    event({ { "type", "dm" }, { "user", "bob" }, { "body", "hey" }, { "channelName", "dm-b" } });
    EXPECT_EQ(session->chatMessages().size(), 0);
    ASSERT_EQ(session->dmConversations().size(), 2);
    EXPECT_EQ(session->dmConversations()[0].channelName, "dm-b");
    EXPECT_EQ(session->dmConversations()[0].unreadCount, 1);
    EXPECT_EQ(session->dmConversations()[0].lastMessage, QString("hey"));
    EXPECT_EQ(session->dmConversations()[0].lastMessageAt, json::internetDateTimeText(clock.now()));

    const auto before = session->dmConversations();
    event({ { "type", "dm" }, { "user", "bob" }, { "body", "nowhere" } }); // no channel at all
    // ALICE is the user's own name alice in another case. An own message makes no new conversation
    // here, and in a known one it moves that one to the front without raising the unread count, so
    // dm-a stays at 2.
    event({ { "type", "dm" }, { "user", "ALICE" }, { "body", "mine" }, { "channel", "dm-new" } });
    EXPECT_EQ(session->dmConversations(), before);
    event({ { "type", "dm" }, { "user", "ALICE" }, { "body", "mine" }, { "channel", "dm-a" } });
    EXPECT_EQ(session->dmConversations()[0].channelName, "dm-a");
    EXPECT_EQ(session->dmConversations()[0].unreadCount, 2);

    event({ { "type", "dm" }, { "user", "to bob" }, { "body", "sent" }, { "channelName", "dm-b" } });
    event({ { "type", "dm" }, { "body", "who?" } });
    EXPECT_EQ(bodies(), QStringList({ "sent", "who?" }));

    event({ { "type", "dmView" }, { "user", "bob" }, { "channelName", "dm-b" } });
    advance(1s);
    event({ { "type", "dm" }, { "user", "ann" }, { "body", "other" }, { "channelName", "dm-a" } });
    event({ { "type", "dm" }, { "user", "bob" }, { "body", "here" }, { "channelName", "dm-b" } });
    // Opening the conversation starts an empty view, so the two earlier lines are gone. A message
    // shown there doesn't move its conversation in the list: dm-a, which got its message while out
    // of view, stays in front.
    EXPECT_EQ(bodies(), QStringList({ "here" }));
    EXPECT_EQ(session->dmConversations()[0].lastMessage, QString("other"));
}

TEST_F(ChatMessageEventTest, LinesNamingADirectConversationNeverLandInTheRoomOnView)
{
    event({ { "type", "dmList" },
        { "conversations",
            QJsonArray { QJsonObject { { "channelName", "dm-e" }, { "otherUser", "erin" } } } } });
    const QJsonObject picture { { "type", "attachment" }, { "user", "erin" }, { "body", "private.png" },
        { "url", "https://bbs.example/f/9" }, { "messageId", 90 }, { "channel", "dm-e" } };
    struct Case {
        const char* what;
        QJsonObject event;
    };
    const Case cases[] = {
        { "a file in a known conversation", picture },
        { "a line that names its conversation",
            { { "type", "message" }, { "user", "erin" }, { "body", "psst" }, { "channelName", "dm-e" } } },
    };
    // Both rows run in the same session, and a file counts like a message, so the unread count is
    // 2 after the loop. The first row names its conversation by channel, the second by
    // channelName.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        event(c.event);
        EXPECT_TRUE(bodies().isEmpty());
        ASSERT_FALSE(session->dmConversations().isEmpty());
        EXPECT_EQ(session->dmConversations()[0].channelName, "dm-e");
    }
    EXPECT_EQ(session->dmConversations()[0].unreadCount, 2);
    // A room's own line still lands in the room.
    event({ { "type", "message" }, { "user", "bob" }, { "body", "hi all" }, { "channel", "lobby" } });
    EXPECT_EQ(bodies(), QStringList({ "hi all" }));
    // A direct message that names the room in its "channel", as boards do, makes no conversation of the room:
    // the room's later lines stay in it.
    event({ { "type", "dm" }, { "user", "bob" }, { "body", "psst" }, { "channel", "lobby" } });
    event({ { "type", "attachment" }, { "user", "bob" }, { "body", "pic.png" },
        { "url", "https://bbs.example/f/1" }, { "channel", "lobby" } });
    EXPECT_EQ(bodies(), QStringList({ "hi all", "pic.png" }));

    event({ { "type", "dmView" }, { "user", "erin" }, { "channelName", "dm-e" } });
    advance(1s);
    event(picture);
    EXPECT_EQ(bodies(), QStringList({ "private.png" }));
}

TEST_F(ChatMessageEventTest, LiveAppendsKeepTheNewestFiveThousand)
{
    QList<QString> order;
    for (int n = 1; n <= 5000; ++n)
        event(message(n));
    // An empty history reply with hasMore false says that nothing older exists. Message 5001 then
    // pushes number 1 out, so there is something older again and the flag has to turn back to
    // true.
    event({ { "type", "historyBegin" }, { "hasMore", false } });
    event({ { "type", "historyEnd" } });
    EXPECT_FALSE(session->hasOlderHistory());
    event(message(5001));
    EXPECT_EQ(session->chatMessages().size(), 5000);
    EXPECT_EQ(session->chatMessages().first().dbMessageId, 2);
    EXPECT_TRUE(session->hasOlderHistory());
}

TEST_F(ChatMessageEventTest, OlderHistoryLandsInFrontAndCutsTheNewestPastTheLimit)
{
    for (int n = 1001; n <= 5800; ++n)
        event(message(n));
    transport->forgetSent();
    session->loadOlderHistory();
    ASSERT_EQ(transport->sentRequests(), QStringList({ "/history 1001" }));
    const QUuid anchor = session->chatMessages().first().id;
    event({ { "type", "historyBegin" }, { "hasMore", true } });
    for (int n = 601; n <= 1001; ++n) { // 1001 is shown already
        QJsonObject old = message(n);
        old["history"] = true;
        event(old);
    }
    // History lines wait aside until historyEnd, so the size is still 4800. Of the 401 lines sent
    // 1001 is known, so 400 are added, which makes 5200, and the newest 200 are cut to get back to
    // 5000.
    EXPECT_EQ(session->chatMessages().size(), 4800);
    event({ { "type", "historyEnd" } });
    EXPECT_FALSE(session->isLoadingHistory());
    EXPECT_TRUE(session->hasOlderHistory());
    EXPECT_EQ(session->historyAnchor(), anchor);
    EXPECT_EQ(session->chatMessages().size(), 5000);
    EXPECT_EQ(session->chatMessages().first().dbMessageId, 601);
    EXPECT_EQ(session->chatMessages().last().dbMessageId, 5600); // 5601..5800 were cut

    // The next live line would sit behind the gap: the room is opened again instead.
    transport->forgetSent();
    // The list now ends at 5600, so 5801 right behind it would hide a gap of 200 lines. It isn't
    // added; the room is joined again, and the lines that follow the new channel event take the
    // place of the old list.
    event(message(5801));
    EXPECT_EQ(transport->sentRequests(), QStringList({ "/join #lobby" }));
    EXPECT_EQ(session->chatMessages().last().dbMessageId, 5600);
    event({ { "type", "channel" }, { "name", "lobby" } });
    for (int n = 5702; n <= 5801; ++n)
        event(message(n));
    EXPECT_EQ(session->chatMessages().first().dbMessageId, 5702); // the burst replaced the cut list
    EXPECT_EQ(session->chatMessages().size(), 100);
}

TEST_F(ChatMessageEventTest, HistoryThatIsAllShownChangesOnlyTheLoadingFlag)
{
    for (int n = 1; n <= 100; ++n)
        event(message(n));
    session->loadOlderHistory();
    const int scroll = session->chatScrollTrigger();
    event({ { "type", "historyBegin" }, { "hasMore", true } });
    QJsonObject shown = message(1);
    shown["history"] = true;
    event(shown);
    event({ { "type", "historyEnd" } });
    EXPECT_FALSE(session->isLoadingHistory());
    EXPECT_FALSE(session->historyAnchor());
    EXPECT_EQ(session->chatMessages().size(), 100);
    EXPECT_EQ(session->chatScrollTrigger(), scroll);
}

TEST_F(ChatMessageEventTest, LinkPreviewsFindTheirMessage)
{
    event(message(1, "bob", "see https://a.example/x"));
    event(message(2, "bob", "and https://b.example"));
    int scroll = session->chatScrollTrigger();
    event(
        { { "type", "linkPreview" }, { "messageId", 2 }, { "url", "https://b.example" }, { "title", "B" } });
    event({ { "type", "linkPreview" }, { "messageId", 2 }, { "url", "https://b.example" },
        { "title", "again" } });
    EXPECT_EQ(session->chatMessages().at(1).linkPreviews.size(), 1);
    EXPECT_EQ(session->chatMessages().at(1).linkPreviews[0].title, QString("B"));
    EXPECT_EQ(session->chatScrollTrigger(), scroll + 2); // the last message, both times
    // Without a number, or with one that fits no line, the address is searched for in the bodies.
    // This event and the next therefore both end up at message 1.
    event({ { "type", "linkPreview" }, { "url", "https://a.example/x" } });
    event({ { "type", "linkPreview" }, { "messageId", 99 }, { "url", "https://a.example/x" } });
    EXPECT_EQ(session->chatMessages().at(0).linkPreviews.size(), 2); // no duplicate test on the body path
    event({ { "type", "linkPreview" }, { "url", "https://c.example" } });
    EXPECT_EQ(session->chatScrollTrigger(), scroll + 4);
}

TEST_F(ChatMessageEventTest, DeletesEditsReactionsAndSearch)
{
    event(message(1));
    event(message(2));
    // Number 2 is known, so this updates its line and adds none; the edit then replaces the text
    // again. An edit without newBody leaves the text of message 1 alone.
    event(message(2, "carol", "shares 2"));
    event({ { "type", "messageEdited" }, { "messageId", 2 }, { "newBody", "edited" } });
    event({ { "type", "messageEdited" }, { "messageId", 1 } });
    event({ { "type", "reactionUpdated" }, { "messageId", 1 },
        { "reactions",
            QJsonArray { QJsonObject { { "name", "heart" }, { "count", 2 }, { "selfReacted", true } } } } });
    EXPECT_EQ(bodies(), QStringList({ "message 1", "edited" }));
    EXPECT_TRUE(session->chatMessages().at(1).edited);
    EXPECT_EQ(session->chatMessages().at(0).reactions, (QList<ClientReaction> { { "heart", 2, true } }));
    // An update without a list means that no reactions are left, not that nothing changed.
    event({ { "type", "reactionUpdated" }, { "messageId", 1 } });
    EXPECT_TRUE(session->chatMessages().at(0).reactions.isEmpty());
    event({ { "type", "messageDeleted" }, { "messageId", 2 } });
    event({ { "type", "messageDeleted" } });
    EXPECT_EQ(bodies(), QStringList({ "message 1" }));

    event({ { "type", "searchResults" }, { "query", "cat" },
        { "results",
            QJsonArray { QJsonObject {
                { "user", "bob" }, { "body", "a cat" }, { "timestamp", "2026-01-01T00:00:00Z" } } } } });
    event({ { "type", "searchResults" }, { "query", "dog" } });
    // Message 1, the header for cat and its one hit. The search for dog has no results key and
    // adds no header either.
    ASSERT_EQ(session->chatMessages().size(), 3);
    EXPECT_EQ(session->chatMessages().at(1).body, "Search: \"cat\" (1 results)");
    EXPECT_EQ(session->chatMessages().at(1).type, "system");
    EXPECT_EQ(session->chatMessages().at(2).username, "bob");
    // A hit has no number, so a later edit or delete by number can't reach it.
    EXPECT_FALSE(session->chatMessages().at(2).dbMessageId);
}
