/*
 * Checks what a chat session sends for a user's requests and what it changes locally along with
 * them. Most tests enter packet mode, feed board events through event(), forget what was sent so
 * far, call the session and compare the frames or their short form. In that short form a command
 * carried by a "message" frame appears as its text, and other frames as their type in braces.
 * Limits that depend on time, such as the history timeout and the typing interval, are reached by
 * advancing the manual clock.
 */
#include "ChatSessionFixture.h"

#include "chat/ChatNotifyPrefs.h"

#include <QJsonArray>

#include <functional>

using namespace tavren;
using namespace tavren::test;

TEST_F(ChatSessionTest, EveryRequestHasItsWireForm)
{
    enterPacketMode();
    struct Case {
        std::function<void(ChatSession&)> call;
        QJsonObject frame;
    };
    // Slash commands travel as ordinary "message" frames with the command as the body, while
    // typing, directory, block and report have frame types of their own. The last argument of
    // toggleReaction() tells whether the user has already reacted: false sends "/react", true
    // sends "/unreact".
    const Case cases[] = {
        { [](ChatSession& s) { s.sendMessage("hello /there"); },
            { { "type", "message" }, { "body", "hello /there" } } },
        { [](ChatSession& s) { s.sendTyping(); }, { { "type", "typing" } } },
        { [](ChatSession& s) { s.requestDirectory(); }, { { "type", "directory" } } },
        { [](ChatSession& s) { s.setBlocked("Mallory", false); },
            { { "type", "unblock" }, { "user", "Mallory" } } },
        { [](ChatSession& s) {
             // This number is 2^53 + 1, which a double cannot hold: a reader that keeps JSON
             // numbers as doubles would get 9007199254740992 and so name another message. Sent as
             // text, it keeps its last digit.
             s.sendReport({ "dm", 9007199254740993 }, "spam", "");
         },
            { { "type", "report" }, { "kind", "dm" }, { "id", "9007199254740993" }, { "reason", "spam" },
                { "note", "" } } },
        { [](ChatSession& s) { s.toggleReaction("heart", 42, false); },
            { { "type", "message" }, { "body", "/react heart 42" } } },
        { [](ChatSession& s) { s.toggleReaction("heart", 42, true); },
            { { "type", "message" }, { "body", "/unreact heart 42" } } },
        { [](ChatSession& s) { s.editMessage(42, "old", "new text"); },
            { { "type", "message" }, { "body", "/edit 42 new text" } } },
        { [](ChatSession& s) { s.deleteMessage(42); }, { { "type", "message" }, { "body", "/delete 42" } } },
        { [](ChatSession& s) { s.requestWho(); }, { { "type", "message" }, { "body", "/who" } } },
        { [](ChatSession& s) { s.requestRoomList(); }, { { "type", "message" }, { "body", "/list" } } },
        { [](ChatSession& s) { s.mute("#lobby", ChatMuteDuration::Minutes15); },
            { { "type", "message" }, { "body", "/mute #lobby 15m" } } },
        { [](ChatSession& s) { s.mute("#lobby", ChatMuteDuration::Hour1); },
            { { "type", "message" }, { "body", "/mute #lobby 1h" } } },
        { [](ChatSession& s) { s.mute("@Bob", ChatMuteDuration::Hours3); },
            { { "type", "message" }, { "body", "/mute @Bob 3h" } } },
        { [](ChatSession& s) { s.mute("board", ChatMuteDuration::Hours8); },
            { { "type", "message" }, { "body", "/mute board 8h" } } },
        { [](ChatSession& s) { s.mute("#lobby", ChatMuteDuration::Hours24); },
            { { "type", "message" }, { "body", "/mute #lobby 24h" } } },
        { [](ChatSession& s) { s.mute("#lobby", ChatMuteDuration::Forever); },
            { { "type", "message" }, { "body", "/mute #lobby forever" } } },
        { [](ChatSession& s) { s.unmute("#lobby"); },
            { { "type", "message" }, { "body", "/unmute #lobby" } } },
        { [](ChatSession& s) { s.setNotifyLevel("#lobby", "mentions"); },
            { { "type", "message" }, { "body", "/notify #lobby mentions" } } },
        { [](ChatSession& s) { s.requestChatUpload(QUrl::fromLocalFile("/tmp/a.png")); },
            { { "type", "message" }, { "body", "/share" } } },
    };
    for (const Case& c : cases) {
        transport->forgetSent();
        c.call(*session);
        const QList<QJsonObject> frames = transport->sentFrames();
        // Stops the test unless exactly one frame went out, since frames[0] below needs it and a
        // second frame would be wrong as well.
        ASSERT_EQ(frames.size(), 1) << QJsonDocument(c.frame).toJson().toStdString();
        EXPECT_EQ(frames[0], c.frame);
        // The number of a report is text, never a JSON number.
        if (c.frame.contains("id")) {
            EXPECT_TRUE(frames[0].value("id").isString());
        }
    }
}

TEST_F(ChatSessionTest, AnUnchangedEditSendsNothing)
{
    enterPacketMode();
    session->editMessage(42, "same", "same");
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(ChatSessionTest, RequestsOutsidePacketModeAreDropped)
{
    session->connect();
    // The transport is up but no marker has been delivered, so the session is not yet in packet
    // mode.
    transport->comeUp();
    session->sendMessage("hi");
    session->requestDirectory();
    session->setBlocked("bob", true);
    EXPECT_TRUE(transport->sent.isEmpty());
    EXPECT_EQ(session->blockedUsers(), QStringList({ "bob" })); // the local effect of blocking still applies
}

TEST(ChatNotifyLevels, TheBoardsNothingIsTheValueDefault)
{
    const QList<NotifyLevelChoice> board = notifyLevelChoices({}, "board");
    ASSERT_EQ(board.size(), 3);
    // For the board "Nothing" has no value of its own: picking it sends `default`, as in "/notify
    // board default". The assertion on the size guards this index.
    EXPECT_EQ(board[2], (NotifyLevelChoice { "default", "Nothing" }));
    EXPECT_EQ(
        notifyLevelChoices({}, "@bob").first(), (NotifyLevelChoice { "default", "Default (All Messages)" }));
    EXPECT_EQ(notifyLevelChoices({}, "#lobby").first().label, "Default (Nothing)");
    // A room without a level of its own follows the board, so its default label changes with the
    // board's level. A conversation's default is all messages instead, as the "@bob" check shows.
    QHash<QString, ChatNotifyPref> prefs { { "board", { "mentions", std::nullopt } } };
    EXPECT_EQ(notifyLevelChoices(prefs, "#lobby").first().label, "Default (Only @mentions)");
}

TEST_F(ChatSessionTest, OpeningARoomOrConversation)
{
    enterPacketMode();
    event({ { "type", "channel" }, { "name", "Lobby" } });
    struct Case {
        const char* name;
        std::function<void()> before;
        std::optional<QString> room, dm;
        QStringList requests;
        std::optional<QString> pendingAfter;
    };
    // Room names are compared without regard to case, so "LOBBY" with "Lobby" on view sends
    // nothing and leaves no open pending. From a conversation, "/back" has to come before the
    // join. A pending open is kept with its prefix, "#games" for a room and "@bob" for a
    // conversation.
    const Case cases[] = {
        { "room on view, other case", {}, "LOBBY", {}, {}, {} },
        { "another room", {}, "games", {}, { "/join #games" }, "#games" },
        { "a conversation", {}, {}, "bob", { "/dm bob" }, "@bob" },
        { "room while a dm is on view",
            [&] {
                event({ { "type", "dmView" }, { "user", "bob" } });
            },
            "games", {}, { "/back", "/join #games" }, "#games" },
        { "the dm on view again",
            [&] {
                // Unlike a room on view, a conversation on view is asked for again and becomes
                // pending.
                event({ { "type", "dmView" }, { "user", "bob" } });
            },
            {}, "bob", { "/dm bob" }, "@bob" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty std::function throws when called, so cases without a preparation must skip it.
        if (c.before)
            c.before();
        transport->forgetSent();
        session->open(c.room, c.dm);
        EXPECT_EQ(transport->sentRequests(), c.requests);
        EXPECT_EQ(session->pendingOpen(), c.pendingAfter);
        event({ { "type", "channel" }, { "name", "Lobby" } }); // back to the start, which answers any open
    }
}

TEST_F(ChatSessionTest, OlderHistoryNeedsAHundredNumberedMessages)
{
    enterPacketMode();
    event({ { "type", "channel" }, { "name", "lobby" } });
    advance(1s);
    // These are numbers 1001 to 1099. The line without a number that follows makes a hundred lines
    // but still 99 numbered ones, so loading stays off until 2000 arrives as the hundredth.
    for (int i = 1; i <= 99; ++i)
        event({ { "type", "message" }, { "user", "bob" }, { "body", "x" }, { "messageId", 1000 + i } });
    event({ { "type", "message" }, { "user", "bob" }, { "body", "no number" } });
    EXPECT_FALSE(session->canLoadOlderHistory());
    event({ { "type", "message" }, { "user", "bob" }, { "body", "x" }, { "messageId", 2000 } });
    EXPECT_TRUE(session->canLoadOlderHistory());
    transport->forgetSent();
    session->loadOlderHistory();
    session->loadOlderHistory(); // one request at a time
    // The request names the oldest number held, 1001, and the second call adds nothing while the
    // first is waiting.
    EXPECT_EQ(transport->sentRequests(), QStringList({ "/history 1001" }));
    EXPECT_TRUE(session->isLoadingHistory());
    advance(ChatSession::historyTimeout - 1ms);
    EXPECT_TRUE(session->isLoadingHistory());
    advance(1ms);
    EXPECT_FALSE(session->isLoadingHistory());
    // A request that times out counts as the end of the history, so the session does not offer to
    // load more even with a hundred numbered messages.
    EXPECT_FALSE(session->hasOlderHistory());
    EXPECT_FALSE(session->canLoadOlderHistory());
}

TEST_F(ChatSessionTest, BlockingRemovesTheirLinesButNotTheirSystemLines)
{
    enterPacketMode();
    event({ { "type", "blocks" }, { "users", QJsonArray { "MALLORY" } } });
    event({ { "type", "channel" }, { "name", "lobby" } });
    advance(1s);
    event({ { "type", "message" }, { "user", "Mallory" }, { "body", "spam" }, { "messageId", 1 } });
    event({ { "type", "system" }, { "user", "mallory" }, { "body", "mallory joined" }, { "messageId", 2 } });
    event({ { "type", "message" }, { "user", "carol" }, { "body", "hi" }, { "messageId", 3 } });
    event({ { "type", "dmList" },
        { "conversations",
            QJsonArray { QJsonObject { { "channelName", "dm-1" }, { "otherUser", "mallory" } },
                QJsonObject { { "channelName", "dm-2" }, { "otherUser", "carol" } } } } });
    transport->forgetSent();
    // The name matches in any case: it takes out the line of "Mallory" and the conversation with
    // "mallory", and adds no second entry beside "MALLORY" in the block list. The request goes out
    // even though the name was already on that list.
    session->setBlocked("mallory", true);
    EXPECT_EQ(transport->sentFrames(),
        QList<QJsonObject>({ QJsonObject { { "type", "block" }, { "user", "mallory" } } }));
    ASSERT_EQ(session->chatMessages().size(), 2);
    EXPECT_EQ(session->chatMessages().at(0).type, "system");
    ASSERT_EQ(session->dmConversations().size(), 1);
    EXPECT_EQ(session->dmConversations()[0].otherUser, "carol");
    EXPECT_EQ(session->blockedUsers(), QStringList({ "MALLORY" }));
}

TEST_F(ChatSessionTest, TypingNoticesGoOutAtMostEveryThreeSeconds)
{
    enterPacketMode();
    // Keystrokes fall at 0 to 7 s. Notices go out at 0, 3 and 6 s, and those between are swallowed
    // because less than three seconds have passed since the last notice.
    for (int i = 0; i < 8; ++i) { // one keystroke every second
        session->noteUserTyping();
        advance(1s);
    }
    EXPECT_EQ(transport->sentRequests(), QStringList({ "{typing}", "{typing}", "{typing}" }));
}
