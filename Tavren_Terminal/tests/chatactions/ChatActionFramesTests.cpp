// One table of user actions in the chat window and the exact requests the real session sends for each.
#include "ChatActionsFixture.h"

#include "chat/ui/ChatTextView.h"
#include "chat/ui/HoverButton.h"

#include <QAbstractButton>
#include <QTest>

namespace tavren {
namespace {

using namespace tavren::test;

// Starts each test in the room "lobby", with "games" as a second room and "bob" as a second
// person, and with the requests of that setup forgotten. The tests then act on the real widgets of
// the window and read what the session sent, so a wrong link between menu, composer and session
// shows as a wrong command.
class ChatActionFramesTest : public ChatActionsTest {
protected:
    void SetUp() override
    {
        ChatActionsTest::SetUp();
        enterRoom(u"lobby"_s);
        event({ { "type", "channelList" },
            { "channels",
                QJsonArray { QJsonObject { { "name", "lobby" } }, QJsonObject { { "name", "games" } } } } });
        event({ { "type", "userList" },
            { "users",
                QJsonArray { QJsonObject { { "name", "alice" } }, QJsonObject { { "name", "bob" } } } } });
        transport->forgetSent();
    }

    // Chooses the action at `path` ("Mute Board > For 1 Hour") of a menu built now.
    void choose(QMenu* menu, const QString& path)
    {
        // Takes over the menu, so it is deleted on return, also when the assertion below leaves
        // early. That assertion ends this helper but not the test, which goes on to compare what
        // was sent.
        std::unique_ptr<QMenu> owned(menu);
        QAction* action = findMenuAction(menu, path);
        ASSERT_TRUE(action) << path.toStdString() << " in " << menuTitles(menu).join(u" | "_s).toStdString();
        action->trigger();
    }

    void clickToolbar(const QString& tooltip)
    {
        // The toolbar belongs to a hovered line, so hoverStarted() has to come before this call.
        QWidget* toolbar = view->messageActions()->hoverToolbar();
        ASSERT_TRUE(toolbar);
        for (auto* button : toolbar->findChildren<QAbstractButton*>()) {
            if (button->toolTip() == tooltip) {
                button->click();
                return;
            }
        }
        FAIL() << "no toolbar button " << tooltip.toStdString();
    }
};

TEST_F(ChatActionFramesTest, EachActionSendsItsCommand)
{
    ChatMessageActions& actions = *view->messageActions();
    ChatComposer& composer = *view->composer();
    ChatSidePanel& panel = *view->sidePanel();
    // Without a number given, line() uses 4711, which is the number the expected commands carry.
    ClientChatMessage bobs = line(u"message"_s, u"bob"_s, u"hi"_s);
    ClientChatMessage reacted = bobs;
    // The `true` marks the reaction as the user's own, which makes a click on its chip take it
    // back.
    reacted.reactions = { { u"+1"_s, 3, true } };
    const ClientChatMessage own = line(u"message"_s, u"alice"_s, u"old text"_s, 42);
    const ClientChatMessage unnumbered = line(u"message"_s, u"bob"_s, u"hi"_s, std::nullopt);

    struct Case {
        const char* what;
        std::function<void()> act;
        QStringList sent;
    };
    // The cases run in order on one window and one session, so what a case leaves behind, such as
    // an open edit, carries into the next. Reactions go out by name whether they were chosen as an
    // emoji or by name: the thumbs-up becomes "+1". A line without a number cannot be named in a
    // command, so its chip sends nothing.
    const Case cases[] = {
        { "menu reaction", [&] { choose(actions.contextMenu(bobs), u"Add Reaction > \U0001F44D"_s); },
            { u"/react +1 4711"_s } },
        { "chip of the user's own reaction", [&] { actions.chipClicked(reacted, u"\U0001F44D"_s); },
            { u"/unreact +1 4711"_s } },
        { "chip by name", [&] { actions.chipClicked(bobs, u"eyes"_s); }, { u"/react eyes 4711"_s } },
        { "chip of a line without a number", [&] { actions.chipClicked(unnumbered, u"+1"_s); }, {} },
        { "quick reaction",
            [&] {
                actions.hoverStarted(bobs, QRect(0, 100, 500, 40), view->messageList()->overlayParent());
                clickToolbar(u"React with \U0001F4AF"_s);
            },
            { u"/react 100 4711"_s } },
        { "delete from the menu, at once", [&] { choose(actions.contextMenu(own), u"Delete Message"_s); },
            { u"/delete 42"_s } },
        { "edit with a new text",
            [&] {
                actions.perform(own, ChatMessageCommand::edit);
                composer.setInput(u"new text"_s);
                composer.submitInput();
            },
            { u"/edit 42 new text"_s } },
        { "edit unchanged",
            [&] {
                // Starting the edit fills the composer with the old text, so submitting at once is
                // an edit without a change. It sends nothing but still ends the edit.
                choose(actions.contextMenu(own), u"Edit Message"_s);
                composer.submitInput();
            },
            {} },
        { "a typed slash command",
            [&] {
                // If the edit of the case before were still open, this text would go out as an
                // edit of message 42. The trailing spaces are cut before sending.
                composer.setInput(u"/who  "_s);
                composer.submitInput();
            },
            { u"/who"_s } },
        { "mute the board", [&] { choose(panel.boardMenu(), u"Mute Board > Until I Turn It Back On"_s); },
            { u"/mute board forever"_s } },
        { "board level nothing",
            [&] { choose(panel.boardMenu(), u"Notifications for Channels > Nothing"_s); },
            { u"/notify board default"_s } },
        { "room mute from the bell",
            [&] { choose(view->conversationHeader()->bellMenu(), u"Mute Channel > For 1 Hour"_s); },
            { u"/mute #lobby 1h"_s } },
        { "room level",
            [&] { choose(panel.roomMenu(u"games"_s), u"Notification Settings > Only @mentions"_s); },
            { u"/notify #games mentions"_s } },
        { "click the room on view", [&] { panel.openChannel(u"lobby"_s); }, {} },
        { "click a person", [&] { panel.messageUser(u"bob"_s); }, { u"/dm bob"_s } },
        { "person menu", [&] { choose(panel.personMenu(u"bob"_s), u"Direct Message"_s); }, { u"/dm bob"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        transport->forgetSent();
        c.act();
        EXPECT_EQ(sent(), c.sent);
    }
    // Both edits and the slash command were submitted while connected, and each submit must leave
    // the composer empty and out of editing.
    EXPECT_FALSE(composer.editingMessage());
    EXPECT_TRUE(composer.input().isEmpty());
}

TEST_F(ChatActionFramesTest, ARoomClickFromADirectMessageGoesBackThenJoins)
{
    event({ { "type", "dmView" }, { "user", "bob" }, { "channelName", "dm-alice-bob" } });
    ASSERT_EQ(session->viewingDMUser(), u"bob"_s);
    transport->forgetSent();
    view->sidePanel()->openChannel(u"games"_s);
    EXPECT_EQ(sent(), (QStringList { u"/back"_s, u"/join #games"_s }));
    transport->forgetSent();
    // The board has answered neither "/back" nor "/join", so the conversation is still on view
    // with "lobby" as the room behind it. Going back is enough to reach that room, and no join
    // follows.
    view->sidePanel()->openChannel(u"lobby"_s);
    EXPECT_EQ(sent(), QStringList { u"/back"_s });
    // The row's own click goes the same way.
    transport->forgetSent();
    // Rows follow the order of the channel list sent in SetUp(), so index 1 is "games".
    QWidget* games = view->sidePanel()->roomRows().value(1);
    ASSERT_TRUE(games);
    QTest::mouseClick(games, Qt::LeftButton);
    EXPECT_EQ(sent(), (QStringList { u"/back"_s, u"/join #games"_s }));
}

TEST_F(ChatActionFramesTest, ReturnWithoutAConnectionKeepsTheTextAndTheEdit)
{
    ChatComposer& composer = *view->composer();
    composer.startEditing(line(u"message"_s, u"alice"_s, u"old"_s, 42));
    composer.setInput(u"changed"_s);
    // The connection goes while an edit is open, so Return has nowhere to send it. Clearing the
    // composer here would lose the user's text.
    transport->lose();
    ASSERT_FALSE(session->isChatConnected());
    transport->forgetSent();
    QTest::keyClick(composer.textView(), Qt::Key_Return);
    EXPECT_EQ(composer.input(), u"changed"_s);
    // Stops the test when the edit is gone, because the next line reads through the optional.
    ASSERT_TRUE(composer.editingMessage());
    EXPECT_EQ(composer.editingMessage()->dbMessageId, 42);
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ChatActionFramesTest, TypingSendsOneNoticeEveryThreeSeconds)
{
    ChatTextView* text = view->composer()->textView();
    text->setFocus();
    QTest::keyClicks(text, u"hello"_s);
    clock.advance(2s);
    QTest::keyClicks(text, u"!"_s);
    // The five keys of "hello" fall at the same moment and give one notice. The key at 2 s is
    // inside the three seconds counted from that notice, and the one at 3 s is the first to send
    // again.
    EXPECT_EQ(sent(), QStringList { u"{typing}"_s });
    clock.advance(1s);
    QTest::keyClicks(text, u"?"_s);
    EXPECT_EQ(sent(), (QStringList { u"{typing}"_s, u"{typing}"_s }));
    // Text the window sets is not typing.
    clock.advance(5s);
    // The interval has run out by now, so a notice would go out if this counted as typing.
    view->composer()->setInput(u"set by the window"_s);
    EXPECT_EQ(sent().size(), 2);
}

TEST_F(ChatActionFramesTest, ACancelledOrUnreadablePickSharesNothingAndTheNextPickStillGoes)
{
    ChatComposer& composer = *view->composer();
    // No answer from the chooser stands for a cancelled pick; the path set after it names a file
    // that does not exist.
    chooser.answer = std::nullopt;
    composer.attach();
    chooser.answer = dir_.filePath(u"missing.txt"_s);
    composer.attach();
    QFile real(dir_.filePath(u"real.txt"_s));
    ASSERT_TRUE(real.open(QIODevice::WriteOnly));
    real.write("x");
    // Closing writes the buffered byte to disk, so the copy made after the pick finds the whole
    // file.
    real.close();
    chooser.answer = real.fileName();
    composer.attach();
    EXPECT_EQ(chooser.asked, 3);
    // Picks are copied in turn: when the last one is waiting for the board, the others were dealt with.
    ASSERT_TRUE(QTest::qWaitFor([&] { return session->pendingChatFileURL().has_value(); }, 60000));
    EXPECT_EQ(session->pendingChatFileURL()->fileName(), u"real.txt"_s);
    // A copy in a private folder of its own, never the user's file.
    EXPECT_NE(session->pendingChatFileURL()->toLocalFile(), real.fileName());
    EXPECT_EQ(sent(), QStringList { u"/share"_s });
    // The board has not answered "/share", so the file that is waiting is still counted in the
    // queue. The cancelled pick and the missing file left no entry there.
    EXPECT_EQ(session->queuedChatFiles().size(), 1);
}

} // namespace
} // namespace tavren
