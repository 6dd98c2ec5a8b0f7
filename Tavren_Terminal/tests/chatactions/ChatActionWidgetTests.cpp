// The widgets of the actions, the composer, the side panel and the header, offscreen: what they show and
// where the window's state goes.
#include "ChatActionsFixture.h"

#include "EventLoopWait.h"
#include "chat/ui/BlockedPeopleSheet.h"
#include "chat/ui/ChatTextView.h"
#include "chat/ui/HoverButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QTest>
#include <QToolButton>

#include "platform/ui/Symbols.h"

namespace tavren {
namespace {

using namespace tavren::test;

// Every test here starts in the room "lobby" with the recorded frames already forgotten, so sent()
// lists only what the test's own steps caused.
class ChatActionWidgetTest : public ChatActionsTest {
protected:
    // The base SetUp has to run first, because it makes the session, the transport and the view
    // that enterRoom() then drives.
    void SetUp() override
    {
        ChatActionsTest::SetUp();
        enterRoom(u"lobby"_s);
    }

    // Collects label texts in findChildren() order, which callers compare as a list. isVisibleTo()
    // asks whether a label would show if the parent did, so labels hidden on their own account
    // drop out while a hidden window would not empty the result.
    QStringList visibleTexts(QWidget* parent) const
    {
        QStringList texts;
        for (auto* label : parent->findChildren<QLabel*>()) {
            if (label->isVisibleTo(parent) && !label->text().isEmpty())
                texts.append(label->text());
        }
        return texts;
    }
};

TEST_F(ChatActionWidgetTest, TheHoverToolbarSitsOverTheRowsTopTrailingCorner)
{
    ChatMessageActions& actions = *view->messageActions();
    QWidget* parent = view->messageList()->overlayParent();
    // The row covers x 0 to 479 and y 120 to 159: QRect::right() is left + width - 1, here 479.
    // The toolbar's right edge is read the same way, so the two compare without a correction of
    // one pixel.
    const QRect row(0, 120, 480, 40);
    // The session is signed in as alice, so a line from alice counts as the user's own and gets
    // Edit and Delete but no Reply.
    actions.hoverStarted(line(u"message"_s, u"alice"_s, u"mine"_s, 7), row, parent);
    QWidget* toolbar = actions.hoverToolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->parentWidget(), parent);
    // Y grows downwards, so subtracting the constant means the toolbar sticks out above the row's
    // top edge.
    EXPECT_EQ(toolbar->geometry().top(), 120 - ChatMessageActions::raised);
    EXPECT_EQ(toolbar->geometry().right(), row.right() - ChatMessageActions::trailingInset);
    QStringList tips;
    for (auto* button : toolbar->findChildren<QAbstractButton*>()) {
        tips.append(button->toolTip());
        EXPECT_EQ(button->size(), QSize(28, 26)) << button->toolTip().toStdString();
    }
    EXPECT_EQ(tips.size(), 8); // four reactions, the menu, Edit, Copy Text and Delete; no Reply to oneself
    EXPECT_FALSE(tips.contains(u"Reply"_s));
    auto* menuButton = toolbar->findChild<QToolButton*>(u"addReactionButton"_s);
    ASSERT_TRUE(menuButton);
    EXPECT_EQ(menuButton->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(menuButton->menu()->actions().size(), 12);

    // Grouped rows lift it higher; a new hover replaces it; the classic layout and unnumbered lines get none.
    actions.hoverStarted(line(u"message"_s, u"bob"_s, u"x"_s), row, parent, true);
    ASSERT_TRUE(actions.hoverToolbar());
    // The old pointer is only compared here, not followed, because a replaced toolbar may already
    // be deleted.
    EXPECT_NE(actions.hoverToolbar(), toolbar);
    EXPECT_EQ(actions.hoverToolbar()->geometry().top(), 120 - ChatMessageActions::raisedGrouped);
    // The explicit nullopt overrides the default number 4711 of line(): a message without a number
    // gets no toolbar, and the one shown before it goes away too.
    actions.hoverStarted(line(u"message"_s, u"bob"_s, u"x"_s, std::nullopt), row, parent);
    EXPECT_FALSE(actions.hoverToolbar());
    // The view was built on this same settings store, and the next hoverStarted() already obeys
    // the new value without the window being made again.
    user_->setValue(u"chatClassicLayout"_s, true);
    actions.hoverStarted(line(u"message"_s, u"bob"_s, u"x"_s), row, parent);
    EXPECT_FALSE(actions.hoverToolbar());
}

TEST_F(ChatActionWidgetTest, TheToolbarsDeleteAsksFirst)
{
    const ClientChatMessage own = line(u"message"_s, u"alice"_s, u"mine"_s, 7);
    view->messageActions()->hoverStarted(own, QRect(0, 50, 400, 30), view->messageList()->overlayParent());
    // The button is found by its tooltip. Had none matched, nothing would be clicked and the
    // assertion after the loop would fail, so the loop needs no check of its own.
    for (auto* button : view->messageActions()->hoverToolbar()->findChildren<HoverButton*>()) {
        if (button->toolTip() == u"Delete")
            button->click();
    }
    ASSERT_TRUE(view->confirmingDelete());
    EXPECT_EQ(view->confirmingDelete()->dbMessageId, 7);
    // The click only records which message is to be confirmed. The context menu's "Delete Message"
    // behaves differently: it sends "/delete" at once, as the tests against the scripted board
    // show.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ChatActionWidgetTest, MenuItemsCopyReplyReportAndBlock)
{
    ChatMessageActions& actions = *view->messageActions();
    // An emote with a link in its body serves all three copy items: the emote form "* bob ..."
    // differs from the "name: text" form of plain messages, and "Copy Link" picks out the address
    // alone.
    const ClientChatMessage bobs = line(u"emote"_s, u"bob"_s, u"waves at https://a.example/x"_s, 31);
    // contextMenu() hands the menu to the caller, so it is held in a unique_ptr. The actions found
    // in it belong to the menu and are valid only as long as it lives.
    std::unique_ptr<QMenu> menu(actions.contextMenu(bobs));
    QAction* block = findMenuAction(menu.get(), u"Block bob\u2026"_s);
    ASSERT_TRUE(block);
    EXPECT_TRUE(ChatMenu::isDestructive(block));
    EXPECT_FALSE(ChatMenu::isDestructive(findMenuAction(menu.get(), u"Copy Text"_s)));

    QClipboard* clipboard = QGuiApplication::clipboard();
    const std::pair<QString, QString> copies[] = {
        { u"Copy Text"_s, u"waves at https://a.example/x"_s },
        { u"Copy Message"_s, u"* bob waves at https://a.example/x"_s },
        { u"Copy Link"_s, u"https://a.example/x"_s },
    };
    for (const auto& [item, text] : copies) {
        findMenuAction(menu.get(), item)->trigger();
        EXPECT_EQ(clipboard->text(QClipboard::Clipboard), text) << item.toStdString();
    }

    view->composer()->setInput(u"sure"_s);
    // The focus request is a running count, so the test keeps the value from before and checks the
    // difference.
    const int focusBefore = view->composer()->focusRequest();
    findMenuAction(menu.get(), u"Reply"_s)->trigger();
    // Replying twice must not stack mentions: "sure" becomes "@bob sure" and stays that way the
    // second time. Each reply still asks for the focus, which gives the count of two.
    findMenuAction(menu.get(), u"Reply"_s)->trigger();
    EXPECT_EQ(view->composer()->input(), u"@bob sure"_s);
    EXPECT_EQ(view->composer()->focusRequest(), focusBefore + 2);

    findMenuAction(menu.get(), u"Report\u2026"_s)->trigger();
    ASSERT_TRUE(view->reportTarget());
    EXPECT_EQ(view->reportTarget()->kind, u"chat"_s);
    EXPECT_EQ(view->reportTarget()->contentId, 31);
    // The report target is cleared before the block item is used, so the block is checked with no
    // report still open.
    view->setReportTarget(std::nullopt);
    block->trigger();
    EXPECT_EQ(view->blockTarget(), u"bob"_s);
    // Report and Block only set a target on the view for a later step, and the copies and the
    // reply stay local, so no frame has gone out.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ChatActionWidgetTest, EditAndCopiesOfALongOwnMessageUseItsWholeText)
{
    // 5500 filler letters and " typo" make 5505 characters, enough for the session to keep a
    // shortened body. The filler holds no "typo", so the later replacement changes the last word
    // alone.
    const QString whole = QString(5500, u'w') + u" typo"_s;
    event({ { "type", "message" }, { "user", "alice" }, { "body", whole }, { "messageId", 77 } });
    ASSERT_EQ(session->chatMessages().size(), 1);
    const ClientChatMessage shown = session->chatMessages().at(0);
    // Proves that the message given to the menu does not carry the full text, so the expectations
    // below can hold only if the actions get the whole text from elsewhere than this body.
    ASSERT_TRUE(shown.body.endsWith(shortenedMark));

    ChatMessageActions& actions = *view->messageActions();
    std::unique_ptr<QMenu> menu(actions.contextMenu(shown));
    QClipboard* clipboard = QGuiApplication::clipboard();
    findMenuAction(menu.get(), u"Copy Text"_s)->trigger();
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), whole);
    findMenuAction(menu.get(), u"Copy Message"_s)->trigger();
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard), u"alice: "_s + whole);

    findMenuAction(menu.get(), u"Edit Message"_s)->trigger();
    ChatComposer& composer = *view->composer();
    // Editing has to start from the whole text. Starting from the shortened body would send the
    // cut text and its mark back to the board as the new message.
    EXPECT_EQ(composer.input(), whole);
    QString fixed = whole;
    fixed.replace(u"typo"_s, u"fixed"_s);
    composer.setInput(fixed);
    composer.textView()->setFocus();
    QTest::keyClick(composer.textView(), Qt::Key_Return);
    // The number 77 from the delivered event names the message in the command, and the edited text
    // goes out in full, in one frame.
    EXPECT_EQ(sent(), QStringList { u"/edit 77 "_s + fixed });
}

TEST_F(ChatActionWidgetTest, AFileDroppedOnTheInputBoxIsSharedAndOnlyTextIsTypedIn)
{
    QFile file(dir_.filePath(u"notes.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    ChatTextView* text = view->composer()->textView();
    // Sends the enter event before the drop, as a real drag does, and to the viewport, because
    // that is the widget on which Qt delivers drag events for a scrolling text box. Returns
    // whether the drop was accepted.
    const auto dropOnBox = [&](QMimeData& data) {
        const QPoint at = text->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text->viewport(), &enter);
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(text->viewport(), &drop);
        return drop.isAccepted();
    };

    QMimeData files;
    files.setUrls({ QUrl::fromLocalFile(file.fileName()) });
    // The data carries the address as text as well as a URL. A box that took the text first would
    // type the file's address in, so the file must win when both are present.
    files.setText(QUrl::fromLocalFile(file.fileName()).toString());
    EXPECT_TRUE(dropOnBox(files));
    EXPECT_TRUE(view->composer()->input().isEmpty()) << "no file address typed into the box";
    // The file is polled for with a limit of 20 seconds instead of being read right after the
    // drop, so the event loop gets to run in between.
    ASSERT_TRUE(testing_wait::waitUntil([&] { return session->pendingChatFileURL().has_value(); }, 20s));
    EXPECT_EQ(session->pendingChatFileURL()->fileName(), u"notes.txt"_s);

    // Data with text and no URL takes the other path and lands in the box. The box is still empty
    // from the file drop, so the input must equal the dropped words exactly.
    QMimeData words;
    words.setText(u"dragged words"_s);
    dropOnBox(words);
    EXPECT_EQ(view->composer()->input(), u"dragged words"_s);
}

TEST_F(ChatActionWidgetTest, TheComposerOffersMentionsCompletesOnTabAndCancelsAnEditOnEscape)
{
    // The names cover the matching rules for "@a": alice is the user and is left out, Anna matches
    // despite the capital, amos is offered although flagged as a bot, and bob does not begin with
    // the letter.
    event({ { "type", "userList" },
        { "users",
            QJsonArray { QJsonObject { { "name", "alice" } }, QJsonObject { { "name", "Anna" } },
                QJsonObject { { "name", "amos" }, { "bot", true } }, QJsonObject { { "name", "bob" } } } } });
    ChatComposer& composer = *view->composer();
    ChatTextView* text = composer.textView();
    text->setFocus();
    QTest::keyClicks(text, u"hi @a"_s);
    // In the order of the people list, which is the board's until it changes.
    EXPECT_EQ(composer.mentionSuggestions(), (QStringList { u"Anna"_s, u"amos"_s }));
    EXPECT_TRUE(composer.suggestionsPanel()->isVisible());
    EXPECT_EQ(composer.suggestionsPanel()->findChildren<QPushButton*>(u"mentionSuggestion"_s).size(), 2);
    QTest::keyClick(text, Qt::Key_Tab);
    // Tab takes the first suggestion, replaces the typed "@a" with the name as the list spells it,
    // and adds a space so that typing can go on.
    EXPECT_EQ(composer.input(), u"hi @Anna "_s);
    EXPECT_FALSE(composer.suggestionsPanel()->isVisible());
    // Without suggestions, Tab is the text box's own.
    EXPECT_FALSE(composer.completeMentionOnTab());

    // A click on a suggestion does the same.
    QTest::keyClicks(text, u"@b"_s);
    auto rows = composer.suggestionsPanel()->findChildren<QPushButton*>(u"mentionSuggestion"_s);
    ASSERT_EQ(rows.size(), 1);
    rows.first()->click();
    EXPECT_EQ(composer.input(), u"hi @Anna @bob "_s);

    // With no edit under way the call returns false and leaves the input alone.
    EXPECT_FALSE(composer.cancelEditingOnEscape());
    // Starting an edit replaces the draft "hi @Anna @bob " with the message's text. Cancelling
    // empties the box and does not bring that draft back, as the checks after Escape show.
    composer.startEditing(line(u"message"_s, u"alice"_s, u"typo"_s, 5));
    EXPECT_TRUE(composer.editingBanner()->isVisible());
    EXPECT_EQ(visibleTexts(composer.editingBanner()),
        (QStringList { u"Editing message"_s, u"\u00B7 Escape to cancel, Return to save"_s }));
    EXPECT_EQ(composer.editingBanner()->findChild<QToolButton*>(u"cancelEditing"_s)->toolTip(),
        u"Cancel editing"_s);
    EXPECT_EQ(composer.input(), u"typo"_s);
    QTest::keyClick(text, Qt::Key_Escape);
    EXPECT_FALSE(composer.editingMessage());
    EXPECT_FALSE(composer.editingBanner()->isVisible());
    EXPECT_TRUE(composer.input().isEmpty());
    // The send button follows the input: off while the box is empty, on again with one letter.
    EXPECT_FALSE(composer.sendButton()->isEnabled());
    composer.setInput(u"x"_s);
    EXPECT_TRUE(composer.sendButton()->isEnabled());
}

TEST_F(ChatActionWidgetTest, ThePanelShowsRoomsConversationsAndPeople)
{
    ChatSidePanel& panel = *view->sidePanel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.width(), 170);
    // Both rooms report unread messages, but lobby is the room on view, so its count of 4 must not
    // give it a dot while the 2 of games must.
    event({ { "type", "channelList" },
        { "channels",
            QJsonArray { QJsonObject { { "name", "lobby" }, { "unread", 4 } },
                QJsonObject { { "name", "games" }, { "unread", 2 }, { "topic", "Play" } } } } });
    event({ { "type", "userList" },
        { "users",
            QJsonArray { QJsonObject { { "name", "Alice" } },
                QJsonObject { { "name", "bob" }, { "away", true } } } } });
    // The heading for direct messages stays hidden until the board names a conversation, which
    // happens further down.
    EXPECT_FALSE(panel.messagesHeading()->isVisibleTo(&panel));
    const auto rooms = panel.roomRows();
    ASSERT_EQ(rooms.size(), 2);
    EXPECT_TRUE(rooms[0]->property("current").toBool());
    EXPECT_FALSE(rooms[0]->property("unreadDot").toBool()); // the room on view
    EXPECT_TRUE(rooms[1]->property("unreadDot").toBool());
    EXPECT_EQ(rooms[1]->toolTip(), u"Play"_s);
    EXPECT_EQ(rooms[1]->findChild<QLabel*>(u"unreadDot"_s)->toolTip(), u"New messages"_s);
    EXPECT_TRUE(rooms[1]->findChild<QLabel*>(u"rowName"_s)->font().bold());

    event({ { "type", "dmList" },
        { "conversations",
            QJsonArray { QJsonObject {
                { "channelName", "dm-1" }, { "otherUser", "carol" }, { "unreadCount", 3 } } } } });
    EXPECT_TRUE(panel.messagesHeading()->isVisibleTo(&panel));
    const auto conversations = panel.conversationRows();
    ASSERT_EQ(conversations.size(), 1);
    EXPECT_EQ(conversations[0]->findChild<QLabel*>(u"unreadCount"_s)->text(), u"3"_s);
    EXPECT_TRUE(conversations[0]->findChild<QLabel*>(u"rowName"_s)->font().bold());
    std::unique_ptr<QMenu> dmMenu(panel.conversationMenu(session->dmConversations().first()));
    // Only the end of the menu is compared: mid(8) skips the first eight titles, so adding or
    // removing an item before them shifts this check.
    EXPECT_EQ(menuTitles(dmMenu.get()).mid(8),
        (QStringList { u"--"_s, u"Block carol\u2026"_s, u"Close Conversation"_s }));

    ASSERT_EQ(panel.peopleList()->model()->rowCount(), 2);
    // The model gives the person's name under Qt::UserRole. Row 1 is bob because the list keeps
    // the board's order here.
    EXPECT_EQ(panel.peopleList()->model()->index(1, 0).data(Qt::UserRole).toString(), u"bob"_s);
    std::unique_ptr<QMenu> own(panel.personMenu(u"alice"_s));
    // The user's own name gets neither the divider nor a Block item.
    EXPECT_EQ(menuTitles(own.get()), QStringList { u"Direct Message"_s });
    std::unique_ptr<QMenu> other(panel.personMenu(u"bob"_s));
    EXPECT_EQ(menuTitles(other.get()), (QStringList { u"Direct Message"_s, u"--"_s, u"Block bob\u2026"_s }));
    findMenuAction(other.get(), u"Block bob\u2026"_s)->trigger();
    EXPECT_EQ(view->blockTarget(), u"bob"_s);

    // The toolbar's people button hides and shows the column.
    view->toggleUserList();
    EXPECT_FALSE(panel.isVisible());
    view->toggleUserList();
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(ChatActionWidgetTest, AMuteThatEndsIsDrawnAsEndedWithoutAnotherChange)
{
    // Qt::ISODate writes whole seconds, so the end can fall up to a second early: from a clock at
    // .400 it lies 899.6 seconds ahead. The checks at 899 and 901 seconds stay on either side of
    // it.
    const QString until = clock.now().addSecs(15 * 60).toString(Qt::ISODate);
    event({ { "type", "notifyPrefs" },
        { "prefs",
            QJsonArray { QJsonObject { { "target", "board" }, { "muteUntil", until } },
                QJsonObject { { "target", "#lobby" }, { "level", "all" } } } } });
    QWidget* bell = view->sidePanel()->channelsHeading()->findChild<QLabel*>(u"boardMutedBell"_s);
    EXPECT_TRUE(bell->isVisibleTo(view->sidePanel()));
    // The header shows the struck-out bell while the board is muted, even though the room's own
    // level is "all".
    EXPECT_EQ(view->conversationHeader()->bellSymbol(), u"bell.slash"_s);
    clock.advance(std::chrono::minutes(15) - 1s);
    EXPECT_TRUE(bell->isVisibleTo(view->sidePanel()));
    // No event is delivered between the checks. Stepping the clock past the end must alone make
    // the panel and the header redraw.
    clock.advance(2s);
    EXPECT_FALSE(bell->isVisibleTo(view->sidePanel()));
    EXPECT_EQ(view->conversationHeader()->bellSymbol(), u"bell.fill"_s);
    std::unique_ptr<QMenu> board(view->sidePanel()->boardMenu());
    // Once the mute has ended, the menu begins with the offer to mute again.
    EXPECT_EQ(menuTitles(board.get()).first(), u"Mute Board > For 15 Minutes"_s);
}

TEST_F(ChatActionWidgetTest, TheHeaderNamesTheDirectMessageAndItsBellMenuOffersBlock)
{
    ChatConversationHeader& header = *view->conversationHeader();
    EXPECT_TRUE(header.bellButton()->isVisibleTo(&header));
    EXPECT_EQ(header.bellButton()->toolTip(), u"Notifications for this conversation"_s);
    // The event moves the window from the lobby to a direct message, and the header's text and
    // menu have to follow.
    event({ { "type", "dmView" }, { "user", "bob" }, { "channelName", "dm-1" } });
    EXPECT_EQ(header.text(), u"Direct message with bob"_s);
    EXPECT_EQ(header.bellSymbol(), u"bell.fill"_s);
    std::unique_ptr<QMenu> menu(header.bellMenu());
    const QStringList titles = menuTitles(menu.get());
    EXPECT_EQ(titles.first(), u"Mute Conversation > For 15 Minutes"_s);
    // Blocking is offered at the end of the bell menu, so the last three titles are taken by
    // counting back from the size, whatever comes before them.
    EXPECT_EQ(titles.mid(titles.size() - 3),
        (QStringList { u"--"_s, u"Block bob\u2026"_s, u"Blocked People\u2026"_s }));
    // No notification settings were delivered, so the default entry carries the check mark that
    // menuTitles() appends.
    EXPECT_TRUE(titles.contains(u"Notification Settings > Default (All Messages) \u2713"_s));
    findMenuAction(menu.get(), u"Blocked People\u2026"_s)->trigger();
    EXPECT_TRUE(view->blockedPeopleSheet());
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

// Needs no window or session. The lookup and the drawing are checked apart, and the name is
// printed on failure, so a miss tells which symbol lacks which of the two.
TEST(ChatActionSymbols, TheActionsComposerAndPanelSymbolsHaveDrawingsOfTheirOwn)
{
    for (const char* name : { "face.smiling", "arrowshape.turn.up.left", "pencil", "doc.on.doc", "trash",
             "plus.circle.fill", "arrow.up.circle.fill", "xmark.circle.fill", "bell", "bell.fill",
             "bell.slash", "sparkle", "checkmark" }) {
        EXPECT_TRUE(hasBundledSymbol(QString::fromLatin1(name))) << name;
        EXPECT_FALSE(symbolPixmap(QString::fromLatin1(name), 16, Qt::black).isNull()) << name;
    }
}

} // namespace
} // namespace tavren

namespace tavren {
namespace {

using namespace tavren::test;

// Kept on the plain fixture, so the test has to enter the room itself before it hovers over a
// line.
class ChatHoverStayTest : public ChatActionsTest { };

TEST_F(ChatHoverStayTest, TheToolbarStaysWhileThePointerIsOnItAndGoesWhenItLeaves)
{
    enterRoom(u"lobby"_s);
    ChatMessageActions& actions = *view->messageActions();
    actions.hoverStarted(
        line(u"message"_s, u"bob"_s, u"x"_s), QRect(0, 80, 400, 30), view->messageList()->overlayParent());
    // A QPointer turns null when its widget is deleted, so comparing it later shows that the same
    // toolbar is still alive and not another at a reused address.
    QPointer<QWidget> toolbar = actions.hoverToolbar();
    ASSERT_TRUE(toolbar);
    // The pointer moves from the row onto the toolbar: the list reports the row's hover as ended.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    // The order matters: the toolbar must know that the pointer is on it before hoverEnded()
    // arrives, or the end of the row's hover would take it away.
    QApplication::sendEvent(toolbar, &enter);
    actions.hoverEnded();
    EXPECT_EQ(actions.hoverToolbar(), toolbar.data());
    EXPECT_FALSE(actions.hoveredMessage().isNull());
    QEvent leave(QEvent::Leave);
    // The row's hover has already ended, so leaving the toolbar is the last reason to keep it, and
    // the hovered message is cleared along with it.
    QApplication::sendEvent(toolbar, &leave);
    EXPECT_FALSE(actions.hoverToolbar());
    EXPECT_TRUE(actions.hoveredMessage().isNull());
}

} // namespace
} // namespace tavren
