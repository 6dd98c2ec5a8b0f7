// Every control that takes the keyboard has a name a screen reader can say: icon buttons by their tool
// tip or label, fields by their label, painted views by what they show.  Each window's tree is walked.
#include "AccessibleNames.h"
#include "AppStateFakes.h"
#include "ChatSessionFixture.h"
#include "ChatSessionMaker.h"

#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/view/FindBarView.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatTextView.h"
#include "chat/ui/ClientChatView.h"
#include "chat/ui/NewMessageSheet.h"
#include "favorites/ui/QuickConnectPopover.h"
#include "forums/ui/ComposerTextView.h"
#include "platform/ui/KeyboardContextMenu.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

// Members used here but not declared here, such as user_, state_ and dir_, come from
// AppStateFixture. session and transport are borrowed pointers: the session is looked up in state_
// and the transport is taken from maker_, so neither is deleted here.
class ChatWindowNamesTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        // Set before AppState is constructed, so the state finds the favorites already marked as
        // seeded when it starts with these defaults.
        user_->setValue(AppState::favoritesSeededKey, true);
        // maker_ gets its clock and defaults before AppState receives its address, so the session
        // created below runs on the manual clock and the fixture's own settings.
        maker_.clock = &clock;
        maker_.defaults = user_.get();
        state_ = std::make_unique<AppState>(AppState::Services { user_.get(),
            { user_.get(), &suite_, &push_ }, std::make_unique<FakeStatusMonitor>(), &maker_, &clock });
        const auto id = state_->createChatSession(boardFavorite(), u"alice"_s, u"secret"_s);
        ASSERT_TRUE(id);
        session = qobject_cast<ChatSession*>(state_->chatSession(*id));
        ASSERT_TRUE(session);
        // Read only after createChatSession, because it is this session's transport that the tests
        // feed.
        transport = maker_.transport;
    }
    void TearDown() override
    {
        // The view was built on references to the session and to state_, so it goes before the
        // base fixture tears down; left to the member destructors it would outlive that step.
        view.reset();
        AppStateFixture::TearDown();
    }
    void openConversation();
    void event(const QJsonObject& object) { transport->deliver(ScriptedTransport::jsonFrame(object)); }

    ManualScheduler clock;
    ChatSessionMaker maker_;
    ChatSession* session = nullptr;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<ClientChatView> view;
};

// Brings the view up first and the connection after it, so the window receives the channel, the
// users and the message as live traffic. Each test calls this once, before it looks anything up in
// view.
void ChatWindowNamesTest::openConversation()
{
    view = std::make_unique<ClientChatView>(*session, *state_, std::function<void()>(), user_.get());
    view->resize(900, 700);
    view->show();
    transport->comeUp();
    // The greeting ends with the marker and comes before any JSON frame; the frames that follow
    // are sent as packets, not as board text.
    transport->deliver("Welcome\r\n" + marker);
    event({ { "type", "channel" }, { "name", "lobby" } });
    // The tab test depends on bob being in this list: he is the name that "@bo" completes to.
    event({ { "type", "userList" },
        { "users", QJsonArray { QJsonObject { { "name", "alice" } }, QJsonObject { { "name", "bob" } } } } });
    // One message is enough for the list to have a newest one; the context menu test reads
    // chatMessages().last(), which needs a list that isn't empty.
    event({ { "type", "message" }, { "user", "bob" }, { "body", "hi" }, { "messageId", 1 } });
    // Time moves only when the test moves it, so work scheduled within this second runs here and
    // not at some later point in a test.
    clock.advance(1s);
}

TEST_F(ChatWindowNamesTest, EveryFocusableControlOfTheConversationHasAName)
{
    openConversation();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(unnamedFocusableReport(view.get()), "");
}

TEST_F(ChatWindowNamesTest, TabLeavesTheComposerUnlessItCompletesAName)
{
    openConversation();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* text = view->findChild<ChatTextView*>();
    ASSERT_NE(text, nullptr);

    // With "@bo" typed, Tab has a name to complete: the text becomes "@bob " with a space after
    // it, and the focus stays in the composer.
    text->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(text, u"@bo"_s);
    QTest::keyClick(text, Qt::Key_Tab);
    EXPECT_EQ(text->toPlainText(), u"@bob "_s) << "an offered name is completed";
    EXPECT_TRUE(text->hasFocus());

    // The text now ends in "@bob ", which leaves no name to complete, so Tab has to move on, with
    // Ctrl or without. The focus is put back at the start of each round because the round before
    // has moved it away, and the text must come through both rounds unchanged.
    for (const auto modifiers :
        { Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier) }) {
        text->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(text, Qt::Key_Tab, modifiers);
        EXPECT_FALSE(text->hasFocus()) << int(modifiers);
        EXPECT_EQ(text->toPlainText(), u"@bob "_s) << "no tab character is typed";
    }
}

TEST_F(ChatWindowNamesTest, TheMessagesTakeTheFocusAndShiftF10OpensTheNewestMessagesMenu)
{
    openConversation();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // Installed before the key press, since the test expects Shift+F10 to reach the list as a
    // context menu request.
    installKeyboardContextMenus();
    auto* list = view->findChild<ChatMessageListView*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus);
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    // The spy is connected before the key is pressed, so the single request is counted and its
    // first argument, the message id, can be compared with the newest message.
    QSignalSpy menus(list, &ChatMessageListView::messageContextMenuRequested);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0][0].toUuid(), session->chatMessages().last().id);
    // A menu left open would hold the popup grab and take the keys of later tests; the cast allows
    // for no menu being up.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        menu->close();
}

TEST_F(ChatWindowNamesTest, TabReachesNewMessageAndSpaceOpensTheSheet)
{
    openConversation();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* toolBar = view->findChild<QToolBar*>(u"chatToolBar"_s);
    ASSERT_NE(toolBar, nullptr);
    QWidget* newMessage = nullptr;
    // The button is found through its action's text, and widgetForAction gives the widget that the
    // toolbar made for it, which is what takes the focus.
    for (QAction* action : toolBar->actions())
        if (action->text() == u"New Message"_s)
            newMessage = toolBar->widgetForAction(action);
    ASSERT_NE(newMessage, nullptr);

    // Starting in the composer also shows that Tab can get out of it. The bound of 64 presses ends
    // the loop when the button is not in the focus chain, and the assertion after it then fails
    // instead of the test hanging.
    view->findChild<ChatTextView*>()->setFocus(Qt::OtherFocusReason);
    // Round the window's focus chain once at most, as a keyboard user would.
    for (int tab = 0; tab < 64 && QApplication::focusWidget() != newMessage; ++tab)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), newMessage);
    // No sheet exists before Space is pressed, so the one found afterwards was opened by the key.
    EXPECT_EQ(view->findChild<NewMessageSheet*>(), nullptr);
    QTest::keyClick(newMessage, Qt::Key_Space);
    auto* sheet = view->findChild<NewMessageSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    sheet->close();
}

// Both views are shown on their own, without a session or a connection; an empty report means that
// no focusable control in the tree lacks a name.
TEST(ControlNamesTest, QuickConnectAndTheFindBarNameTheirFields)
{
    QuickConnectPopover popover;
    popover.show();
    EXPECT_EQ(unnamedFocusableReport(&popover), "");

    ANSIScreen screen(40, 10, 100);
    FindBarView findBar(screen);
    findBar.show();
    EXPECT_EQ(unnamedFocusableReport(&findBar), "");
}

// The composer stands between two line edits, so the field that gets the focus tells which way the
// key moved it.
TEST(ComposerKeysTest, TabAndCtrlTabLeaveTheForumsComposerWithoutTypingATab)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    auto* composer = new ComposerTextView;
    auto* after = new QLineEdit;
    layout->addWidget(before);
    layout->addWidget(composer);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // One key press: the modifiers held, and the field that must have the focus afterwards.
    struct Case {
        Qt::KeyboardModifiers modifiers;
        QWidget* lands;
    };
    const Case cases[] = {
        { Qt::NoModifier, after },
        { Qt::ShiftModifier, before },
        { Qt::ControlModifier, after },
        { Qt::ControlModifier | Qt::ShiftModifier, before },
    };
    for (const Case& c : cases) {
        composer->setFocus(Qt::OtherFocusReason);
        // Qt delivers Shift+Tab as Key_Backtab with the shift modifier still set, so the key is
        // chosen from the modifiers. Ctrl+Shift, for example, sends Backtab with both modifiers
        // and must land in the field before.
        const bool backwards = c.modifiers.testFlag(Qt::ShiftModifier);
        QTest::keyClick(composer, backwards ? Qt::Key_Backtab : Qt::Key_Tab, c.modifiers);
        EXPECT_TRUE(c.lands->hasFocus()) << int(c.modifiers);
        // The composer starts empty and is never cleared, so a tab typed in one round would also
        // show in the rounds after it.
        EXPECT_EQ(composer->toPlainText(), QString());
    }
}

} // namespace
} // namespace tavren
