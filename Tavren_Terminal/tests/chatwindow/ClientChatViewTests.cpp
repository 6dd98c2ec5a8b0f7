// The chat window over a real chat session on the scripted transport, inside a real application state,
// offscreen: its screens, toolbar, sheets, drops and the picture preview.
#include "AppStateFakes.h"
#include "ChatSessionFixture.h"
#include "ChatSessionMaker.h"

#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "boardsession/ui/ReportSheet.h"
#include "chat/ui/BlockedPeopleSheet.h"
#include "chat/ui/BusyIndicator.h"
#include "chat/ui/ChatComposer.h"
#include "chat/ui/ChatConversationHeader.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPreviewPicture.h"
#include "chat/ui/ChatSidePanel.h"
#include "chat/ui/ChatTextView.h"
#include "chat/ui/ClientChatView.h"
#include "chat/ui/NewMessageSheet.h"
#include "chat/ui/ThumbnailDecoder.h"
#include "chat/ui/UnreadBadgeIcon.h"
#include "platform/ui/KeyboardContextMenu.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

// Searches the whole subtree for an exact text match and gives the first one, or null. Hidden
// buttons are found too, so tests that care whether a button is offered check isVisible() on the
// result.
QPushButton* buttonIn(QWidget* parent, const QString& text)
{
    for (auto* button : parent->findChildren<QPushButton*>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A small PNG whose header claims `claimed` pixels: the header is all a reader sees before it decodes.
QByteArray pngClaiming(QSize claimed);

// Encodes a plain filled picture in memory. pngClaiming starts from this output and patches its
// header, so the bytes must stay an ordinary PNG with the header chunk first.
QByteArray png(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds the application state, opens one chat session through it and keeps plain pointers to that
// session and its scripted transport. A test then calls makeView, brings the link up and feeds
// frames by hand. Time moves when the test advances the clock, so scheduled work runs at a chosen
// moment and not after a real wait.
class ClientChatViewTest : public AppStateFixture {
protected:
    void SetUp() override
    {
        AppStateFixture::SetUp();
        user_ = std::make_unique<Defaults>(dir_.filePath("user.conf"));
        // Written before AppState is built on the same settings object, so the key is already
        // there when its constructor runs.
        user_->setValue(AppState::favoritesSeededKey, true);
        auto monitor = std::make_unique<FakeStatusMonitor>();
        // The maker needs its clock and settings before createChatSession below, because the
        // session and its transport come out of it during that call.
        maker_.clock = &clock;
        maker_.defaults = user_.get();
        state_ = std::make_unique<AppState>(AppState::Services {
            user_.get(), { user_.get(), &suite_, &push_ }, std::move(monitor), &maker_, &clock });
        const auto id = state_->createChatSession(boardFavorite(), u"alice"_s, u"secret"_s);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use session
        // and transport without checking them for null.
        ASSERT_TRUE(id);
        id_ = *id;
        session = qobject_cast<ChatSession*>(state_->chatSession(id_));
        ASSERT_TRUE(session);
        // Read after createChatSession, since the maker has this session's transport to hand out
        // from then on.
        transport = maker_.transport;
    }

    void TearDown() override
    {
        // The view was built on references to the session and the state, so it goes before the
        // base fixture takes its own things down.
        view.reset();
        AppStateFixture::TearDown();
    }

    // The view is kept by the fixture, and a second call replaces the first view. It is really
    // shown, because isVisible() is false for a child of a window that was not shown, and many
    // checks rest on it.
    ClientChatView& makeView(std::function<void()> embeddedClose = {})
    {
        view = std::make_unique<ClientChatView>(*session, *state_, std::move(embeddedClose), user_.get());
        view->resize(650, 700);
        view->show();
        return *view;
    }

    // The order matters: the link comes up first, then the greeting that ends in the marker
    // arrives. Without the marker the session would not be ready for the JSON frames the tests
    // send next.
    void enterPacketMode()
    {
        transport->comeUp();
        transport->deliver("Welcome\r\n" + marker);
    }

    void enterRoom(const QString& room)
    {
        enterPacketMode();
        event({ { "type", "channel" }, { "name", room } });
        // The session and the view put some work on the scheduler when a room arrives; a second of
        // clock time lets it finish before the test looks at the conversation.
        clock.advance(1s);
    }

    void event(const QJsonObject& object) { transport->deliver(ScriptedTransport::jsonFrame(object)); }

    // Asks the state by id and leaves the raw session pointer alone, which may dangle once the
    // session has been closed.
    bool sessionIsOpen() const { return state_->chatSession(id_) != nullptr; }

    ManualScheduler clock;
    ChatSessionMaker maker_;
    QUuid id_;
    ChatSession* session = nullptr;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<ClientChatView> view;
};

TEST_F(ClientChatViewTest, ScreensFollowTheSessionAndTheRoomListIsAskedForEachTimeTheChatAppears)
{
    ClientChatView& chat = makeView();
    EXPECT_EQ(chat.screen(), ChatScreen::connecting);
    EXPECT_FALSE(chat.toolBar()->isVisible()) << "the toolbar only while connected";
    EXPECT_EQ(chat.currentScreen()->findChild<QLabel*>()->parentWidget(), chat.currentScreen());

    enterPacketMode();
    // Clears the log after the handshake, so the count of /list requests below covers just the
    // time from opening the room onwards.
    transport->forgetSent();
    session->open(u"lobby"_s, std::nullopt);
    ASSERT_TRUE(session->pendingOpen());
    EXPECT_EQ(chat.screen(), ChatScreen::joining);
    // The title is compared with the session's own pending name, and the label below is built from
    // it as well, so both follow whatever form the session gives the room name.
    EXPECT_EQ(chat.windowTitle(), *session->pendingOpen());
    bool joiningShown = false;
    for (auto* label : chat.currentScreen()->findChildren<QLabel*>())
        joiningShown = joiningShown || label->text() == u"Joining "_s + *session->pendingOpen() + u"…"_s;
    EXPECT_TRUE(joiningShown);

    event({ { "type", "channel" }, { "name", "lobby" } });
    clock.advance(1s);
    ASSERT_EQ(chat.screen(), ChatScreen::conversation);
    EXPECT_EQ(chat.windowTitle(), u"#lobby"_s);
    EXPECT_TRUE(chat.toolBar()->isVisible());
    EXPECT_EQ(transport->sentRequests().count(u"/list"_s), 1);

    // A lost connection keeps the conversation under the banner, with an empty toolbar.
    transport->lose();
    EXPECT_EQ(chat.screen(), ChatScreen::conversation);
    auto* banner = chat.findChild<QWidget*>(u"reconnectBanner"_s);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_FALSE(chat.toolBar()->isVisible());
    // The count was 1 when the conversation appeared and must still be 1. A second /list here
    // would mean that losing the link was treated as the chat appearing anew.
    EXPECT_EQ(transport->sentRequests().count(u"/list"_s), 1) << "the chat did not appear again";
}

TEST_F(ClientChatViewTest, AChatTheBoardEndedSaysSoAndWaitsForReconnect)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    event({ { "type", "sessionEnd" } });
    EXPECT_EQ(chat.screen(), ChatScreen::conversation);
    auto* banner = chat.findChild<QWidget*>(u"reconnectBanner"_s);
    ASSERT_TRUE(banner);
    EXPECT_TRUE(banner->isVisible());
    bool said = false;
    for (auto* label : banner->findChildren<QLabel*>())
        said = said || (label->isVisible() && label->text() == u"The board ended the chat."_s);
    EXPECT_TRUE(said);
    // The conversation stays readable after the session end, but nothing can be typed until the
    // user asks for a new connection.
    EXPECT_FALSE(chat.composer()->isEnabled());
    QPushButton* reconnect = buttonIn(banner, u"Reconnect"_s);
    ASSERT_TRUE(reconnect);
    ASSERT_TRUE(reconnect->isVisible());

    // Taken just before the click, so the check proves that one press makes exactly one connection
    // attempt.
    const size_t connectsBefore = transport->connects.size();
    reconnect->click();
    EXPECT_EQ(transport->connects.size(), connectsBefore + 1);
    // The composer is usable as soon as the attempt starts, while the banner stays until the
    // greeting and marker have arrived, which is why enterPacketMode comes between the two checks.
    EXPECT_TRUE(chat.composer()->isEnabled());
    enterPacketMode();
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(ClientChatViewTest, AConversationAskedForFromOutsideOpensInTheOpenWindow)
{
    ClientChatView& chat = makeView();
    enterRoom(u"big"_s);
    transport->forgetSent();
    // What a notification tap, a home Chat tab row or a board page reaches through the application state.
    auto* opener = dynamic_cast<ChatTargetOpener*>(state_->chatSession(id_));
    // The cast must succeed for outside callers to reach the session: they get it from the state
    // and open conversations through this interface alone.
    ASSERT_TRUE(opener);
    opener->open(std::nullopt, u"erin"_s);
    // Going from a room to a direct message takes one request. The way back, below, takes two:
    // /back leaves the direct message and then /join enters the room, in that order.
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/dm erin"_s });
    EXPECT_EQ(chat.screen(), ChatScreen::joining);
    event({ { "type", "dmView" }, { "user", "erin" }, { "channelName", "dm-e" } });
    clock.advance(1s);
    EXPECT_EQ(chat.windowTitle(), u"DM: erin"_s);

    transport->forgetSent();
    opener->open(u"games"_s, std::nullopt);
    EXPECT_EQ(transport->sentRequests(), (QStringList { u"/back"_s, u"/join #games"_s }));
}

TEST_F(ClientChatViewTest, WithoutATargetTheWindowSaysWhatHappensThenAsksForARoom)
{
    ClientChatView& chat = makeView();
    // Starts with the panel hidden whatever the default is, so the later check shows that the
    // arriving room list is what opened it.
    if (chat.showingUserList())
        chat.toggleUserList();
    enterPacketMode();
    ASSERT_EQ(chat.screen(), ChatScreen::conversation);
    auto* pane = chat.findChild<QLabel*>(u"emptyPaneText"_s);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->isVisible());
    EXPECT_EQ(pane->text(), QString::fromUtf8(ChatWindowText::waitingText));
    EXPECT_FALSE(chat.conversationHeader()->isVisible());

    // The room list is what moves the pane from waiting to asking for a choice; no room is on view
    // yet.
    event({ { "type", "channelList" },
        { "channels",
            QJsonArray { QJsonObject { { "name", "lobby" } }, QJsonObject { { "name", "games" } } } } });
    EXPECT_EQ(pane->text(), QString::fromUtf8(ChatWindowText::pickRoomText));
    EXPECT_TRUE(chat.showingUserList());
    EXPECT_TRUE(chat.sidePanel()->isVisible());

    // A refused room says why in the pane; a room on view replaces the text with the conversation.
    session->open(u"secret"_s, std::nullopt);
    // The refusal answers the open just requested, so the window falls back from joining to the
    // empty pane and shows the board's own words there.
    event({ { "type", "error" }, { "body", "That room is private." } });
    EXPECT_EQ(chat.screen(), ChatScreen::conversation);
    EXPECT_EQ(pane->text(), u"That room is private."_s);
    event({ { "type", "channel" }, { "name", "lobby" } });
    clock.advance(1s);
    EXPECT_FALSE(pane->isVisible());
    EXPECT_TRUE(chat.conversationHeader()->isVisible());
}

TEST_F(ClientChatViewTest, CancelClosesTheSessionAndLeavesTheEmbeddedViewThroughItsAction)
{
    // Counts the calls of the close action, so the test can tell one call from none or from a
    // repeated one.
    int leaves = 0;
    ClientChatView& embedded = makeView([&] { ++leaves; });
    auto* cancel = buttonIn(embedded.currentScreen(), u"Cancel"_s);
    ASSERT_TRUE(cancel);
    cancel->click();
    EXPECT_FALSE(sessionIsOpen());
    EXPECT_EQ(leaves, 1);
}

TEST_F(ClientChatViewTest, CancelWhileReconnectingStopsTheRetriesAndClosesTheSession)
{
    ClientChatView& chat = makeView();
    enterPacketMode();
    // No room was entered, so there is no conversation to keep and the loss leads to the full
    // reconnecting screen. With a room on view the same loss shows the banner instead.
    transport->lose();
    ASSERT_EQ(chat.screen(), ChatScreen::reconnecting);
    bool attemptShown = false;
    for (auto* label : chat.currentScreen()->findChildren<QLabel*>())
        attemptShown = attemptShown || label->text() == u"Attempt %1 of 5"_s.arg(session->reconnectAttempt());
    EXPECT_TRUE(attemptShown);
    const std::size_t connects = transport->connects.size();
    buttonIn(chat.currentScreen(), u"Cancel"_s)->click();
    EXPECT_FALSE(sessionIsOpen());
    // A minute of scheduler time would set off a retry still waiting there, so an unchanged
    // connect count shows that Cancel dropped it.
    clock.advance(60s);
    EXPECT_EQ(transport->connects.size(), connects) << "no attempt after Cancel";
}

TEST_F(ClientChatViewTest, AfterTheLastRefusedAttemptTheFailedScreenOffersTryAgain)
{
    ClientChatView& chat = makeView();
    enterPacketMode();
    transport->lose();
    std::size_t seen = transport->connects.size();
    // Moves in steps of 100 ms, so a new attempt is noticed and refused soon after it starts. The
    // 600 steps allow 60 seconds of clock time and keep the loop finite if the session never gives
    // up.
    for (int step = 0; step < 600 && session->isReconnecting(); ++step) {
        clock.advance(100ms);
        if (transport->connects.size() > seen) {
            // Updated before the attempt is refused, so one attempt is failed once. After the loop
            // it holds the number of attempts made, which the Try Again check compares against.
            seen = transport->connects.size();
            transport->fail();
        }
    }
    ASSERT_TRUE(session->hasGivenUp());
    ASSERT_EQ(chat.screen(), ChatScreen::failed);
    EXPECT_EQ(chat.currentScreen()->findChild<QLabel*>(u"failureText"_s)->text(),
        u"Lost the connection to the board."_s);
    auto* tryAgain = buttonIn(chat.currentScreen(), u"Try Again"_s);
    ASSERT_TRUE(tryAgain && tryAgain->isVisible());
    tryAgain->click();
    EXPECT_GT(transport->connects.size(), seen);
    EXPECT_NE(chat.screen(), ChatScreen::failed);
}

TEST_F(ClientChatViewTest, ARefusedLoginOffersNoRetry)
{
    ClientChatView& chat = makeView();
    transport->comeUp();
    // This text arrives in place of the marker, so the session ends with a login error and not
    // with a lost link.
    transport->deliver("Auto-login failed\r\n");
    ASSERT_EQ(session->connectionError(), QString(ChatSession::loginFailedText));
    ASSERT_EQ(chat.screen(), ChatScreen::failed);
    // The failed screen still holds the button but hides it, so the search finds it and visibility
    // is what is tested. Trying again with the same refused login would not help.
    EXPECT_FALSE(buttonIn(chat.currentScreen(), u"Try Again"_s)->isVisible());
}

TEST_F(ClientChatViewTest, TheToolbarsBadgeAndUserListToggleAskForThePresenceListOnlyWhenShowing)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    event({ { "type", "dmList" },
        { "conversations",
            QJsonArray {
                QJsonObject { { "channelName", "dm-1" }, { "otherUser", "bob" }, { "unreadCount", 2 } },
                QJsonObject {
                    { "channelName", "dm-2" }, { "otherUser", "carol" }, { "unreadCount", 1 } } } } });
    // The badge sums the unread messages and does not count conversations: bob's 2 and carol's 1
    // give 3, where counting conversations would give 2.
    const int unread = ChatWindowText::unreadDMCount(session->dmConversations());
    ASSERT_EQ(unread, 3);
    EXPECT_FALSE(chat.unreadBadgeAction()->isVisible()) << "no badge while the panel shows";
    transport->forgetSent();

    chat.toggleUserList(); // hide
    EXPECT_EQ(transport->sentRequests(), QStringList {}) << "hiding asks nothing";
    EXPECT_TRUE(chat.unreadBadgeAction()->isVisible());
    EXPECT_EQ(chat.unreadBadgeAction()->text(), u"3"_s);
    EXPECT_EQ(chat.unreadBadgeAction()->toolTip(), u"You have 3 unread DMs"_s);
    // The count is on the icon, not beside it; assistive tools still hear it.
    auto* badge = qobject_cast<QToolButton*>(chat.toolBar()->widgetForAction(chat.unreadBadgeAction()));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_TRUE(badge->accessibleName().contains(u"3"_s)) << badge->accessibleName().toStdString();
    // Rendered at the size the button really uses, so the pixels examined are those the user sees
    // in the toolbar.
    const QImage drawn = chat.unreadBadgeAction()->icon().pixmap(badge->iconSize()).toImage();
    // Asks for some opacity as well as colour, because a transparent pixel carries no useful
    // colour. The loose bounds leave room for antialiasing and different shades of red.
    const auto isRed = [](QColor c) { return c.alpha() > 0 && c.red() > 150 && c.green() < 120; };
    // Samples a point 4 pixels in from the right edge and a quarter of the way down, where the
    // capsule should lie. The second sample, near the bottom-left corner, should miss it.
    EXPECT_TRUE(isRed(drawn.pixelColor(drawn.width() - 4, drawn.height() / 4)))
        << "a red capsule over the top-trailing corner";
    EXPECT_FALSE(isRed(drawn.pixelColor(2, drawn.height() - 3))) << "the envelope itself is not red";
    chat.toggleUserList(); // show
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/who"_s });
    // Hides the panel again so the badge is back and can be triggered. The log now holds one /who
    // from the toggle, and showing the panel through the badge must add the second.
    chat.toggleUserList();
    chat.unreadBadgeAction()->trigger();
    EXPECT_TRUE(chat.showingUserList());
    EXPECT_EQ(transport->sentRequests(), (QStringList { u"/who"_s, u"/who"_s }));
}

TEST(UnreadBadgeIconTest, TheCapsuleReachesSixPastTheEnvelopesTopTrailingCornerAndStaysOnTheCanvas)
{
    struct Case {
        int side;
        QSize text;
    };
    // The cases are a narrow text, a wider one on a larger envelope, and one far wider than its
    // envelope. In the last, 40 of text needs a capsule at least 48 wide beside an envelope of 16,
    // so the capsule also sticks out on the left and the canvas has to make room there.
    for (const Case& c : { Case { 16, { 7, 12 } }, Case { 24, { 14, 12 } }, Case { 16, { 40, 12 } } }) {
        const UnreadBadgeIcon::Layout placed = UnreadBadgeIcon::layout(c.side, c.text);
        // Tags a failure with the text width, which differs in the three cases (7, 14 and 40) and
        // so tells them apart.
        SCOPED_TRACE(c.text.width());
        EXPECT_EQ(placed.envelope.size(), QSize(c.side, c.side));
        EXPECT_EQ(placed.capsule.right() - placed.envelope.right(), UnreadBadgeIcon::overhang);
        EXPECT_EQ(placed.capsule.top() - placed.envelope.top(), -UnreadBadgeIcon::overhang);
        // One pixel above and one below the text: a text 12 high gives a capsule 14 high.
        EXPECT_EQ(placed.capsule.height(), c.text.height() + 2);
        EXPECT_GE(placed.capsule.width(), c.text.width() + 8);
        EXPECT_TRUE(QRect(QPoint(), placed.canvas).contains(placed.capsule.united(placed.envelope)));
    }
}

TEST_F(ClientChatViewTest, NewMessageOpensTheSheetAndAPickStartsTheDirectMessage)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    transport->forgetSent();
    chat.newMessageAction()->trigger();
    auto* sheet = qobject_cast<NewMessageSheet*>(chat.newMessageSheet());
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    sheet->pick(u"bob"_s);
    // Checks that the request is among those sent and leaves room for others that opening the
    // sheet may cause.
    EXPECT_TRUE(transport->sentRequests().contains(u"/dm bob"_s));
}

TEST_F(ClientChatViewTest, AReportIsSentThenTheBlockAndTheThanksComeOnlyAfterTheSheetClosed)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    transport->forgetSent();

    chat.setReportTarget(ReportTarget { u"chat"_s, 42, u"mallory"_s, u"rude"_s, true });
    ASSERT_TRUE(chat.reportSheet());
    EXPECT_TRUE(chat.reportSheet()->isVisible());
    chat.reportSheet()->reject();
    // Delivers whatever closing the sheet left in the event queue, so an alert shown late would be
    // caught by the check below.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(chat.reportSentAlert()) << "closed without sending";
    EXPECT_FALSE(chat.reportTarget());
    EXPECT_TRUE(transport->sentFrames().isEmpty());

    chat.setReportTarget(ReportTarget { u"chat"_s, 42, u"mallory"_s, u"rude"_s, true });
    chat.reportSheet()->setReason(u"spam"_s);
    // The last argument asks for the block as well, so one call sends two frames, the report
    // first. The alert is held back until accept() closes the sheet, which keeps two dialogs from
    // being open at once.
    chat.sendReport(u"spam"_s, QString(), true); // what Send hands over, before the sheet closes
    EXPECT_FALSE(chat.reportSentAlert()) << "the thanks wait for the sheet to close";
    const QList<QJsonObject> frames = transport->sentFrames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0].value("type"), u"report"_s);
    // The target holds the number 42, but the frame carries it as a string.
    EXPECT_EQ(frames[0].value("id"), u"42"_s);
    EXPECT_EQ(frames[0].value("reason"), u"spam"_s);
    EXPECT_EQ(frames[1].value("type"), u"block"_s);
    EXPECT_EQ(frames[1].value("user"), u"mallory"_s);
    chat.reportSheet()->accept();
    ASSERT_TRUE(chat.reportSentAlert());
    EXPECT_TRUE(chat.reportSentAlert()->isVisible());
    EXPECT_EQ(chat.reportSentAlert()->text(), u"Report Sent"_s);
}

TEST_F(ClientChatViewTest, BlockUnblockAndDeleteGoThroughTheirConfirmations)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    transport->forgetSent();

    chat.setBlockTarget(u"Ann"_s);
    ASSERT_TRUE(chat.blockConfirmation());
    EXPECT_EQ(chat.blockConfirmation()->text(), u"Block Ann?"_s);
    chat.blockConfirmation()->blockButton()->click();
    EXPECT_FALSE(chat.blockTarget());
    chat.setBlockTarget(u"Bea"_s);
    // Clears the target just as confirming does, but sends nothing; Bea's absence from the final
    // list of frames proves it.
    chat.blockConfirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(chat.blockTarget());

    // The sheet has a row to unblock only for a name the board listed, so the block list is
    // delivered before it is shown.
    event({ { "type", "blocks" }, { "users", QJsonArray { "Ann" } } });
    chat.setShowingBlocked(true);
    ASSERT_TRUE(chat.blockedPeopleSheet());
    ASSERT_TRUE(chat.blockedPeopleSheet()->unblockButton(u"Ann"_s));
    chat.blockedPeopleSheet()->unblockButton(u"Ann"_s)->click();

    ClientChatMessage numbered;
    numbered.dbMessageId = 77;
    chat.setConfirmingDelete(numbered);
    ASSERT_TRUE(chat.deleteConfirmation());
    EXPECT_EQ(chat.deleteConfirmation()->text(), u"Delete this message?"_s);
    EXPECT_EQ(chat.deleteConfirmation()->informativeText(), u"It's removed for everyone."_s);
    chat.deleteConfirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_FALSE(chat.confirmingDelete());
    // Both rounds confirm the deletion and both close the question. With the number 77 a request
    // goes out; without a number the board has nothing to identify the message by, so nothing is
    // sent.
    for (const bool withNumber : { true, false }) {
        ClientChatMessage message;
        if (withNumber)
            message.dbMessageId = 77;
        chat.setConfirmingDelete(message);
        for (auto* button : chat.deleteConfirmation()->buttons()) {
            if (button->text() == u"Delete"_s)
                button->click();
        }
        EXPECT_FALSE(chat.confirmingDelete());
    }

    // Flattens the frames into short lines. A missing field reads as an empty string, so one
    // expression serves both kinds: a block gives "block Ann", and a delete, which travels as a
    // chat message with a command in its body, gives "message /delete 77".
    QStringList sent;
    for (const QJsonObject& frame : transport->sentFrames())
        sent << frame.value("type").toString() + u" "_s + frame.value("user").toString()
                + frame.value("body").toString();
    EXPECT_EQ(sent, (QStringList { u"block Ann"_s, u"unblock Ann"_s, u"message /delete 77"_s }));
}

TEST_F(ClientChatViewTest, TheMenuKeyAndShiftF10OpenTheCurrentMessagesMenuAtItsLine)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    event({ { "type", "message" }, { "user", "bob" }, { "body", "from bob" }, { "messageId", 1 } });
    event({ { "type", "message" }, { "user", "carol" }, { "body", "from carol" }, { "messageId", 2 } });
    // The fixture logs in as alice, so this third message is the user's own and gets a different
    // menu from the other two.
    event({ { "type", "message" }, { "user", "alice" }, { "body", "mine" }, { "messageId", 3 } });
    clock.advance(ChatMessageListView::firstScrollDelay);
    auto* list = chat.findChild<ChatMessageListView*>();
    ASSERT_NE(list, nullptr);
    chat.activateWindow();
    // Keyboard focus needs an active window, and without it the hasFocus() check below would fail.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    installKeyboardContextMenus();
    list->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Up); // the newest, the user's own
    QTest::keyClick(list, Qt::Key_Up);
    // Messages are in order of arrival: 0 is bob's, 1 carol's and 2 the user's own. The first Up
    // chose the newest and the second moved to carol's.
    const QUuid carols = session->chatMessages().at(1).id;
    ASSERT_EQ(list->currentMessage(), carols);

    // The menu names what it acts on: "Block carol…" is carol's message's, "Edit Message" the user's own.
    const auto openMenuTitles = [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QStringList titles;
        if (!menu)
            return titles;
        for (const QAction* action : menu->actions())
            titles.append(action->text());
        // Closes the popup after reading it, so the next opening cannot be mistaken for this one.
        // With no popup open the result is an empty list, which fails the checks for a title.
        menu->close();
        return titles;
    };
    const QPoint bobsMiddle
        = list->lineParts(list->rowOfMessage(session->chatMessages().at(0).id))->row.center();
    const QRect carolsLine = list->lineParts(list->currentRow())->row;
    QSignalSpy asked(list, &ChatMessageListView::messageContextMenuRequested);
    struct Opening {
        const char* how;
        std::function<void()> open;
    };
    // The two ways in must agree. The pointer is placed over bob's line on purpose: a menu that
    // followed the pointer would offer bob's message, while the current one is carol's.
    const Opening openings[] = {
        { "Shift+F10", [&] { QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier); } },
        { "the Menu key, with the pointer over bob's line",
            [&] {
                // What the desktop sends for the Menu key: a keyboard menu event at the pointer.
                QContextMenuEvent menu(
                    QContextMenuEvent::Keyboard, bobsMiddle, list->viewport()->mapToGlobal(bobsMiddle));
                QCoreApplication::sendEvent(list, &menu);
            } },
    };
    for (const Opening& opening : openings) {
        SCOPED_TRACE(opening.how);
        // Empties the spy so the check for one request covers this opening alone.
        asked.clear();
        opening.open();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.front().at(0).toUuid(), carols);
        // The signal gives a screen position, so it is brought back to viewport coordinates before
        // being compared with the line's rectangle.
        EXPECT_TRUE(carolsLine.contains(list->viewport()->mapFromGlobal(asked.front().at(1).toPoint())))
            << "the menu stands at the current line";
        const QStringList titles = openMenuTitles();
        EXPECT_TRUE(titles.contains(u"Block carol\u2026"_s)) << titles.join(u" | "_s).toStdString();
        EXPECT_FALSE(titles.contains(u"Edit Message"_s));
    }
    // Moves from carol's message back down to the user's own, to show that the menu changes with
    // the current message.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(openMenuTitles().contains(u"Edit Message"_s)) << "the user's own message's menu";
}

TEST_F(ClientChatViewTest, ADroppedFileThatExistsIsUploadedAndAMissingOneIgnored)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    transport->forgetSent();
    // This file was never created, so the drop must leave no upload pending. Running it first
    // means the later pending file can come only from the second drop.
    chat.handleDroppedFile(dir_.filePath(u"gone.txt"_s));
    EXPECT_FALSE(session->pendingChatFileURL());
    QFile file(dir_.filePath(u"notes.txt"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closed before the drop, so the contents are on disk when the session gets the path.
    file.close();
    chat.handleDroppedFile(file.fileName());
    ASSERT_TRUE(session->pendingChatFileURL());
    EXPECT_EQ(session->pendingChatFileURL()->fileName(), u"notes.txt"_s);

    chat.setDropTargeted(true);
    EXPECT_TRUE(chat.findChild<QWidget*>(u"dropBorder"_s)->isVisible());
    chat.setDropTargeted(false);
    EXPECT_FALSE(chat.findChild<QWidget*>(u"dropBorder"_s)->isVisible());
}

TEST_F(ClientChatViewTest, ThePreviewDecodesScaledDownShowsAPhotoForOtherBytesAndClosesOnAClick)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    chat.showPreview(png({ 4000, 3000 }), u"big.png"_s);
    ASSERT_TRUE(chat.isPreviewShown());
    auto* picture = chat.findChild<QLabel*>(u"previewPicture"_s);
    // Measured in logical pixels, so the limits hold on screens with a scale factor, where the
    // pixmap itself has more pixels.
    const QSize shown = picture->pixmap().deviceIndependentSize().toSize();
    EXPECT_LE(shown.width(), std::min(800, picture->width()));
    EXPECT_LE(shown.height(), std::min(600, picture->height()));
    EXPECT_GT(shown.width(), 300) << "fitted, not shrunk to nothing";
    // Written as a product to stay in whole numbers. The slack of 4 takes up rounding: a 4:3
    // picture fitted to 650 wide is 487.5 high, and with 488 the two sides are 1950 and 1952.
    EXPECT_LE(std::abs(shown.width() * 3 - shown.height() * 4), 4) << "the picture's shape is kept";
    chat.resize(1200, 1000);
    // The new size reaches the layout through posted events, so they are delivered before the
    // picture is measured again. A 4000 × 3000 picture then fits the bound exactly.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(picture->pixmap().deviceIndependentSize().toSize(), QSize(800, 600))
        << "never beyond 800 × 600";

    chat.showPreview("not a picture", u"x.png"_s);
    EXPECT_TRUE(chat.isPreviewShown());
    EXPECT_FALSE(picture->pixmap().isNull()) << "the photo symbol";

    auto* layer = chat.findChild<QWidget*>(u"picturePreview"_s);
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(chat.isPreviewShown());
    EXPECT_EQ(ChatPreviewPicture::decode(png({ 100, 50 }), { 800, 600 })->size(), QSize(100, 50))
        << "never enlarged";
}

QByteArray pngClaiming(QSize claimed)
{
    // In a PNG the signature takes bytes 0 to 7 and the header chunk follows: length at 8, type at
    // 12, data from 16 to 28 and checksum at 29. Width and height are the first two numbers of the
    // data, hence the offsets 16 and 20.
    QByteArray bytes = png({ 1, 1 });
    // Writes a number with its highest byte first, as PNG requires. For 30000 the bytes are 00 00
    // 75 30.
    const auto put = [&](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char(value >> (24 - 8 * i));
    };
    put(16, quint32(claimed.width()));
    put(20, quint32(claimed.height()));
    quint32 crc = 0xFFFFFFFFu; // over the chunk's type and data
    // Covers 17 bytes, the 4 of the type and the 13 of the data. The checksum must match the
    // changed size, or a reader would reject the header as damaged before considering the size at
    // all.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        // One step of the usual bitwise CRC-32. Subtracting the low bit from zero gives all ones
        // or zero, so the polynomial is mixed in exactly when the bit shifted out was set.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return bytes;
}

TEST(ChatPictureLimits, APictureClaimingTooManyPixelsIsRefusedBeforeDecoding)
{
    const QByteArray huge = pngClaiming({ 30000, 30000 });
    // Shows first that the header is readable and gives the claimed size, so the refusals below
    // cannot be put down to a file that fails to parse.
    ASSERT_EQ(ThumbnailDecoder::pictureSize(huge), QSize(30000, 30000));
    EXPECT_FALSE(ThumbnailDecoder::decode(huge, { 200, 150 }, 2.0));
    EXPECT_FALSE(ChatPreviewPicture::decode(huge, ChatPreviewPicture::logicalBound));
    // The limit is on the pixel count and includes its edge: 10000 × 10000 is 100,000,000 and
    // passes, while one more row makes 100,010,000 and is refused.
    EXPECT_TRUE(ThumbnailDecoder::isDecodable({ 10000, 10000 }));
    EXPECT_FALSE(ThumbnailDecoder::isDecodable({ 10000, 10001 }));
    EXPECT_TRUE(ThumbnailDecoder::decode(png({ 400, 300 }), { 200, 150 }, 1.0));
}

// Counts the layout requests that reach a window or anything in it.
class LayoutRequestCounter : public QObject {
public:
    // Filters on the application and not on the window, because a layout request goes straight to
    // the widget concerned and a filter on the window alone would miss its children.
    explicit LayoutRequestCounter(QWidget* window)
        : window_(window)
    {
        qApp->installEventFilter(this);
    }
    ~LayoutRequestCounter() override { qApp->removeEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Null for objects that are not widgets, which also pass through an application-wide
        // filter.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::LayoutRequest && widget
            && (widget == window_ || window_->isAncestorOf(widget)))
            seen.append(QString::fromUtf8(widget->metaObject()->className()) + u' ' + widget->objectName());
        // Lets the event go on to its receiver; the counter must watch the layout without changing
        // it.
        return false;
    }

private:
    // Not owned. The window has to outlive the counter, which reads this pointer for layout
    // requests as they pass.
    QWidget* window_;
};

// The text control's cursor blink, as its own timer fires it.
void blinkCursor(QTextEdit* text, int times)
{
    QObject* control = nullptr;
    // The control is a private Qt class without a public header, so it is recognised by its class
    // name.
    for (QObject* child : text->findChildren<QObject*>()) {
        if (qstrcmp(child->metaObject()->className(), "QWidgetTextControl") == 0)
            control = child;
    }
    // A fatal check in a helper leaves the helper and not the test. The callers therefore also
    // check that the cursor was painted, or a blink that never happened could pass as a quiet
    // window.
    ASSERT_NE(control, nullptr);
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(control);
    ASSERT_EQ(timers.size(), 1) << "the blink is the control's one timer while it is idle";
    for (int i = 0; i < times; ++i) {
        // Sends the timer's own event straight to the control, so twenty blinks need no real
        // waiting. Events are then processed so that the repaint asked for by one blink happens
        // before the next.
        QTimerEvent blink(timers.first().timerId);
        QCoreApplication::sendEvent(control, &blink);
        QCoreApplication::processEvents();
    }
}

TEST_F(ClientChatViewTest, AnIdleWindowWithABlinkingCursorAsksForNoLayout)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    for (int i = 1; i <= 30; ++i)
        event({ { "type", "message" }, { "user", i % 2 ? "bob" : "carol" },
            { "body", u"line %1 with a few words, and https://example.com/%1"_s.arg(i) },
            { "messageId", i } });
    clock.advance(ChatMessageListView::firstScrollDelay);
    chat.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    ChatTextView* text = chat.composer()->textView();
    text->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(text->hasFocus());
    // Runs scheduled work left over from showing the window and entering the room, so it is not
    // taken for work of the idle window.
    clock.advance(1s);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(); // every layout the window's showing asked for is done

    int painted = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c)
            : count(c)
        {
        }
        bool eventFilter(QObject*, QEvent* event) override
        {
            *count += event->type() == QEvent::Paint;
            return false;
        }
    } paints(&painted);
    // A text edit paints its text and cursor on the viewport, so a filter on the edit itself would
    // miss the blinks.
    text->viewport()->installEventFilter(&paints);
    // Created once the earlier layouts are done, so what it records comes from the idle period
    // alone.
    LayoutRequestCounter layouts(&chat);
    blinkCursor(text, 20);
    clock.advance(10s);
    QCoreApplication::processEvents();
    // Gives the next check its meaning: without a real blink, the absence of layout requests would
    // prove nothing.
    EXPECT_GT(painted, 0) << "the cursor did blink";
    EXPECT_TRUE(layouts.seen.isEmpty()) << "nothing changed, so nothing is laid out again; asked for by "
                                        << layouts.seen.join(u", "_s).toStdString();
}

// Whose timers run, in the application and its windows: the class of each timer's object, or of a QTimer's
// parent.
QStringList runningTimers()
{
    // findChildren leaves out the object it is called on, so the application is added by hand, and
    // likewise the windows below. Windows have no place among the application's children and are
    // searched separately.
    QList<QObject*> objects = qApp->findChildren<QObject*>() << qApp;
    for (QWidget* window : QApplication::topLevelWidgets())
        objects += window->findChildren<QObject*>() << window;
    QStringList running;
    for (QObject* object : objects) {
        // A QTimer's own class says nothing about who uses it, so its parent is named instead. A
        // timer without a parent is listed as itself.
        QObject* owner = qobject_cast<QTimer*>(object) && object->parent() ? object->parent() : object;
        // Adds one entry for a timer, so an object with two timers appears twice and a count of
        // names is a count of timers.
        for (qsizetype n = QAbstractEventDispatcher::instance()->registeredTimers(object).size(); n > 0; --n)
            running.append(QString::fromLatin1(owner->metaObject()->className()));
    }
    return running;
}

// Counts the paints that reach one widget.
struct PaintCount : QObject {
    // The widget passed in must be the one that paints; for scrolling views that is the viewport.
    explicit PaintCount(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
    int count = 0;
};

TEST_F(ClientChatViewTest, WhileNothingChangesOnlyTheCursorBlinksAndTheListIsNotPainted)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    // Enough lines to overflow the window, so there is a top to scroll to, away from the bottom.
    // The ids run from 1001 to 1150.
    for (int i = 1; i <= 150; ++i)
        event({ { "type", "message" }, { "user", i % 2 ? "bob" : "carol" },
            { "body", u"line %1 with a few words"_s.arg(i) }, { "messageId", 1000 + i } });
    clock.advance(ChatMessageListView::firstScrollDelay);
    chat.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&chat));
    ChatTextView* text = chat.composer()->textView();
    text->setFocus(Qt::OtherFocusReason);
    // Reaching the top loads older messages only after this delay has passed, so the clock is
    // moved on before the list is scrolled.
    clock.advance(ChatMessageListView::autoPagingAfter);

    // An older page on its way: the paging row's indicator turns while it is on screen, and stops once
    // the list is back at the bottom, the page still loading.
    ChatMessageListView* list = chat.messageList();
    list->verticalScrollBar()->setValue(0);
    // The test delivers no answer to this request, so the page stays in loading to the end. The
    // indicator must then stop because it is out of sight and not because the loading finished.
    ASSERT_TRUE(session->isLoadingHistory());
    QCoreApplication::processEvents();
    auto* busy = list->viewport()->findChild<BusyIndicator*>();
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    // Proves that runningTimers can see the indicator's timer; otherwise its absence at the end
    // might mean that the search misses it.
    EXPECT_EQ(runningTimers().count(u"tavren::BusyIndicator"_s), 1) << "the check sees a turning indicator";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();

    // Attached after the repaints caused by scrolling have been processed, so the two counts cover
    // just the blinks.
    PaintCount listPaints(list->viewport());
    PaintCount cursorPaints(text->viewport());
    blinkCursor(text, 20);
    EXPECT_GT(cursorPaints.count, 0) << "the cursor did blink";
    EXPECT_EQ(listPaints.count, 0) << "a blink repaints the composer, not the messages";
    // The whole joined list is compared, so one further timer anywhere in the application or its
    // windows changes the text, and the failure names its owner.
    EXPECT_EQ(runningTimers().join(u", "_s).toStdString(), "QWidgetTextControl")
        << "the blink is all that runs";
}

TEST_F(ClientChatViewTest, TheListFollowsTheSizeAndLayoutSettingsLive)
{
    ClientChatView& chat = makeView();
    enterRoom(u"lobby"_s);
    EXPECT_EQ(chat.chatFontSize(), 12);
    EXPECT_FALSE(chat.classicLayout());
    // Goes through the same settings object that makeView gave the view. No events are processed
    // between the writes and the checks, so the changes have to take effect at once.
    user_->setValue(u"chatFontSize"_s, 16.0);
    user_->setValue(u"chatClassicLayout"_s, true);
    user_->setValue(u"myAvatar"_s, u"cat"_s);
    EXPECT_EQ(chat.chatFontSize(), 16);
    EXPECT_EQ(chat.messageList()->fontSize(), 16);
    EXPECT_TRUE(chat.classicLayout());
    // Checked on the list's entries as well as on the window, because a setting that stopped at
    // the window would leave the messages in the old layout.
    EXPECT_TRUE(chat.messageList()->entries().classicLayout());
    EXPECT_EQ(chat.myAvatar(), u"cat"_s);
}

} // namespace
} // namespace tavren
