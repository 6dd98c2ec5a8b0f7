// The home window's frame and its inbox and chat tabs offscreen, over a real status monitor filled by
// `setStatuses`, fake sessions and actions that record what they are asked.
#include "HomeFrameFixture.h"

#include "boardsession/ui/ChatMenu.h"
#include "chat/ClosedDMStore.h"
#include "home/HomeMailSessions.h"
#include "home/ui/BoardListRow.h"
#include "home/ui/BoardsTab.h"
#include "home/ui/ChatRow.h"
#include "home/ui/ChatTab.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/GamesTab.h"
#include "home/ui/HomeInsetList.h"
#include "home/ui/HomeTabHeader.h"
#include "home/ui/InboxMailList.h"
#include "home/ui/InboxMailModel.h"
#include "home/ui/InboxTab.h"
#include "home/ui/SidebarBadgeDelegate.h"
#include "mail/MailActions.h"
#include "mail/MailListModel.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailActionsHost.h"
#include "mail/ui/MailMoreDialog.h"
#include "mail/ui/MailRowButton.h"
#include "mail/ui/MailRowControls.h"
#include "platform/ui/AppEvents.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace tavren {
namespace {

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;
using boardstatus::DM;
using boardstatus::Game;
using boardstatus::MailItem;
using boardstatus::Move;
using boardstatus::Room;
using boardstatus::Status;
using test::HomeRecorder;

// A date `seconds` after a fixed moment, in the records' numbers.
boardstatus::Date homeAt(double seconds)
{
    // Only the offsets matter: homeAt(5) is 800,000,005 and so later than homeAt(1). The lists are
    // sorted on these numbers, so a test sets its row order by the seconds it passes.
    return 800'000'000.0 + seconds;
}

// Every test starts with two Tavren boards and one plain telnet board, already stored and
// launched. A test that needs other boards stores its own list and launches again before it makes
// a frame.
class HomeFrameTest : public test::HomeFrameFixture {
protected:
    void SetUp() override
    {
        // The fixture's own setup comes first, then the favourites are stored, then the home state
        // is launched on them. Tests that launch again keep that order of storing before
        // launching.
        HomeFrameFixture::SetUp();
        owl = boardWithLogin(u"Owl"_s);
        pellary = boardWithLogin(u"Pellary"_s);
        plain = test::telnetBoard(u"Plain"_s, u"plain.example"_s);
        // Plain sits between the two Tavren boards on purpose: lists of Tavren boards must skip
        // it, so Pellary is their row 1 and not row 2.
        storeFavorites({ owl, plain, pellary });
        launchHome();
    }

    // The map replaces the whole record, not just the boards it names: passing an empty one brings
    // every badge back to 0.
    void setStatuses(QHash<QUuid, Status> statuses) { monitor->setStatuses(std::move(statuses)); }

    // Clicks the sidebar row of `tab`, as the user does.
    void clickSidebar(HomeTab tab)
    {
        QListWidget* sidebar = frame_->sidebar();
        // The sidebar's rows stand in the order of allHomeTabs, so a tab's position there is its
        // row. A tab missing from that list would give a row past the end, for which the list
        // widget has no item.
        const int row = int(std::find(allHomeTabs.begin(), allHomeTabs.end(), tab) - allHomeTabs.begin());
        // The click goes to the viewport because an item view takes its mouse events there, and
        // visualItemRect answers in the viewport's coordinates.
        QTest::mouseClick(
            sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(sidebar->item(row)).center());
    }

    // One count per sidebar row, top to bottom. A row that holds no count reads as 0 too, since an
    // invalid variant converts to 0, so these numbers do not tell "no count" from "zero".
    QList<qint64> badges() const
    {
        QList<qint64> out;
        for (int row = 0; row < frame_->sidebar()->count(); ++row)
            out.append(frame_->sidebar()->item(row)->data(SidebarBadgeDelegate::countRole).toLongLong());
        return out;
    }

    Favorite owl;
    Favorite pellary;
    Favorite plain;
};

TEST_F(HomeFrameTest, TheSidebarListsTheTabsWithCountsOfTavrenBoardsOnly)
{
    // The games badge counts moves, not games: this one brings two and the next brings one, which
    // makes 3 for Owl.
    const Game two { .id = u"a"_s, .yourMove = { Move { .game = 1 }, Move { .game = 2 } } };
    const Game one { .id = u"b"_s, .yourMove = { Move { .game = 3 } } };
    // Mail is 3 + 4 = 7, with Plain's 9 left out. Owl's chat value of 5 adds only 1 to the chat
    // badge, so that badge is not a sum of messages. Plain's games add nothing either.
    setStatuses({ { owl.id, Status { .mail = 3, .chat = 5, .games = { two, one } } },
        { pellary.id, Status { .mail = 4 } },
        { plain.id, Status { .mail = 9, .chat = 9, .games = { two } } } });
    HomeFrame& frame = makeFrame();
    frame.show();

    QStringList titles;
    for (int row = 0; row < frame.sidebar()->count(); ++row)
        titles.append(frame.sidebar()->item(row)->text());
    EXPECT_EQ(titles, (QStringList { u"Favorites"_s, u"Inbox"_s, u"Chat"_s, u"Games"_s }));
    EXPECT_EQ(badges(), (QList<qint64> { 0, 7, 1, 3 }));
    // The board's mail view is open: its mail counts 0.
    monitor->setViewOpen(StatusMonitoring::View::mail, owl.id);
    // Owl's 3 leaves the mail sum, 7 - 3 = 4, while its chat and games still count: an open view
    // silences only its own kind.
    EXPECT_EQ(badges(), (QList<qint64> { 0, 4, 1, 3 }));
    setStatuses({});
    EXPECT_EQ(badges(), (QList<qint64> { 0, 0, 0, 0 }));

    // Pane 1 of the splitter is the detail side. The limits are checked as bounds, so a style that
    // asks for more room still passes.
    EXPECT_GE(frame.sidebar()->minimumWidth(), HomeFrame::sidebarMinimumWidth);
    EXPECT_LE(frame.sidebar()->maximumWidth(), HomeFrame::sidebarMaximumWidth);
    EXPECT_GE(frame.splitter()->widget(1)->minimumWidth(), HomeFrame::detailMinimumWidth);
    EXPECT_GE(frame.splitter()->widget(1)->minimumHeight(), HomeFrame::detailMinimumHeight);
}

TEST_F(HomeFrameTest, TheSidebarSelectsWithoutTheRouterAndEveryRouterRequestSelectsAgain)
{
    HomeFrame& frame = makeFrame();
    frame.show();
    ASSERT_TRUE(frame.boardsTab());
    EXPECT_EQ(frame.boardsTab()->slotsInOrder().size(), 3); // every favourite

    clickSidebar(HomeTab::inbox);
    EXPECT_EQ(frame.selection(), HomeTab::inbox);
    // A click in the sidebar moves the selection but does not write to the router, so the two may
    // differ from here on.
    EXPECT_EQ(frame.router().tab(), HomeTab::boards);
    ASSERT_TRUE(frame.inboxTab());
    EXPECT_EQ(frame.inboxTab()->sections().last().rowIDs.size(), 2); // the Tavren boards

    frame.router().setTab(HomeTab::chat);
    EXPECT_EQ(frame.selection(), HomeTab::chat);
    ASSERT_TRUE(frame.chatTab());
    // This click leaves the router still holding chat. The next request therefore sets a value it
    // already has, and a frame that listened only for changed values would stay on the boards tab.
    clickSidebar(HomeTab::boards);
    EXPECT_EQ(frame.selection(), HomeTab::boards);
    // The same value again still brings its tab back.
    frame.router().setTab(HomeTab::chat);
    EXPECT_EQ(frame.selection(), HomeTab::chat);
    // Row 2 is Chat in the order Favorites, Inbox, Chat, Games. The highlighted row has to follow
    // the router as well as the shown tab.
    EXPECT_EQ(frame.sidebar()->currentRow(), 2);

    clickSidebar(HomeTab::games);
    ASSERT_TRUE(frame.gamesTab());
    EXPECT_EQ(frame.gamesTab()->segment(), home::GamesShow::play);

    // A tab's own state starts over when it is chosen again.
    clickSidebar(HomeTab::inbox);
    // The id belongs to no session; the push only has to leave something on the path that a fresh
    // tab would not have.
    frame.inboxTab()->push(HomeRoute::mail(QUuid::createUuid()));
    clickSidebar(HomeTab::chat);
    clickSidebar(HomeTab::inbox);
    // The tab is asked for anew through the frame, because choosing another tab discards the inbox
    // and a pointer kept from before would be stale.
    EXPECT_TRUE(frame.inboxTab()->path().isEmpty());
}

TEST_F(HomeFrameTest, ATapBeforeTheWindowIsHandledWhenItAppearsAndOnlyOnce)
{
    // The tap arrives while there is no frame to take it. It has to wait in the notifier until the
    // window is shown; making the frame alone must not act on it.
    clickNotification({ { u"favorite"_s, Favorite::idText(pellary.id) }, { u"room"_s, u"lobby"_s } });
    const QUuid session = *state_->createChatSession(pellary);
    // The lambda holds a local by reference, so the recorder may call it only while this test body
    // runs. The same goes for the other answers set in this way.
    recorder.chatAnswer = [&](const Favorite&) { return std::optional(session); };
    HomeFrame& frame = makeFrame();
    EXPECT_TRUE(recorder.chats.isEmpty());
    frame.show();
    EXPECT_EQ(
        recorder.chats, (QList<HomeRecorder::ChatRequest> { { u"Pellary"_s, u"lobby"_s, std::nullopt } }));
    EXPECT_EQ(frame.router().chat(), session);
    EXPECT_EQ(frame.selection(), HomeTab::chat);

    // The same event without a new tap behind it asks for nothing: the first handling used the tap
    // up.
    AppEvents::shared().post(QLatin1String(AppEvents::openChatFromNotification));
    EXPECT_EQ(recorder.chats.size(), 1);

    // A tap for a board that is not a Tavren board is dropped.
    clickNotification({ { u"favorite"_s, Favorite::idText(plain.id) }, { u"dm"_s, u"ann"_s } });
    AppEvents::shared().post(QLatin1String(AppEvents::openChatFromNotification));
    EXPECT_EQ(recorder.chats.size(), 1);
    // The tap is consumed even though no chat was asked for. If it stayed pending, a later event
    // would find it again.
    EXPECT_FALSE(notifier_->pendingTap());
}

TEST_F(HomeFrameTest, TheChatTabListsRoomsMessagesAndBoardsAndOpensEach)
{
    // Owl's lobby has 120 unread so that it passes the badge's limit, and Pellary has a room but
    // no people, no messages and no chat count, which gives its board row the quiet texts.
    setStatuses({
        { owl.id,
            Status { .chat = 2,
                .chatRooms
                = { Room { .room = u"lobby"_s, .people = { u"ann"_s }, .at = homeAt(1), .unread = 120 } },
                .dms = { DM { .with = u"bo"_s, .last = u"hi\nthere"_s, .at = homeAt(5), .unread = 1 } } } },
        { pellary.id, Status { .chatRooms = { Room { .room = u"games"_s, .topic = u"Play"_s } } } },
    });
    HomeFrame& frame = makeFrame();
    frame.show();
    frame.router().setTab(HomeTab::chat);
    ChatTab* tab = frame.chatTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->header()->title()->text(), u"Chat"_s);
    EXPECT_EQ(tab->list()->headers(), (QStringList { u"Rooms"_s, u"Messages"_s, u"Boards"_s }));

    // The index given to rowsOf is the section's place in the headers above: 0 for rooms, 1 for
    // messages, 2 for boards.
    auto* lobby = qobject_cast<ChatRow*>(tab->list()->rowsOf(0)[0]);
    ASSERT_TRUE(lobby);
    // The face carries the raw 120; shortening it is left to ChatRow::badge. The board's name is
    // present because two Tavren boards are listed, and "ann here" is built from the room's
    // people.
    EXPECT_EQ(lobby->face(),
        (home::ChatRowFace {
            u"#"_s, u"lobby"_s, u"ann here"_s, boardstatus::toDateTime(homeAt(1)), 120, u"Owl"_s, true }));
    EXPECT_EQ(ChatRow::badge(120), u"99+"_s);
    // Zero gives no badge at all, not a "0", and the title weight below also turns on whether
    // anything is unread.
    EXPECT_EQ(ChatRow::badge(0), std::nullopt);
    EXPECT_EQ(ChatRow::titleWeight(0), QFont::DemiBold);
    EXPECT_EQ(ChatRow::titleWeight(1), QFont::Bold);
    EXPECT_NE(ChatRow::symbolColor(u"#"_s, tab->palette()), ChatRow::symbolColor(u"@"_s, tab->palette()));
    auto* owlRow = qobject_cast<BoardListRow*>(tab->list()->rowsOf(2)[0]);
    auto* pellaryRow = qobject_cast<BoardListRow*>(tab->list()->rowsOf(2)[1]);
    ASSERT_TRUE(owlRow && pellaryRow);
    EXPECT_EQ(owlRow->subtitle(), u"New messages"_s);
    EXPECT_TRUE(owlRow->showsDot());
    // Pellary does have a room, but nobody is in it, so the subtitle speaks of people and not of
    // rooms.
    EXPECT_EQ(pellaryRow->subtitle(), u"Nobody in Chat"_s);
    EXPECT_FALSE(pellaryRow->showsDot());

    qobject_cast<ChatRow*>(tab->list()->rowsOf(0)[0])->click();
    qobject_cast<ChatRow*>(tab->list()->rowsOf(1)[0])->click();
    owlRow->click();
    // The kind of row decides what is filled in: a room row gives the room, a conversation row the
    // other person, and a board row neither, which asks for the board's chat as a whole.
    EXPECT_EQ(recorder.chats,
        (QList<HomeRecorder::ChatRequest> { { u"Owl"_s, u"lobby"_s, std::nullopt },
            { u"Owl"_s, std::nullopt, u"bo"_s }, { u"Owl"_s, std::nullopt, std::nullopt } }));
    // The favourites window's actions open windows and answer no id: the list stays.
    EXPECT_FALSE(tab->showsEmbedded());
    EXPECT_FALSE(frame.router().chat());

    tab->header()->refreshButton()->click();
    EXPECT_EQ(recorder.refreshes, 1);
    // F5 and Ctrl+R stand in for pulling the list down.
    QAction* keys = nullptr;
    // The refresh action is found by its shortcut, since the tab is asked only for its plain list
    // of actions.
    for (QAction* action : tab->actions()) {
        if (action->shortcuts().contains(QKeySequence(Qt::Key_F5)))
            keys = action;
    }
    ASSERT_TRUE(keys);
    EXPECT_TRUE(keys->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_R)));
    keys->trigger();
    EXPECT_EQ(recorder.refreshes, 2);
}

TEST_F(HomeFrameTest, OnlyConversationRowsCloseAndAClosedOneGoesAtOnce)
{
    // The state launched in SetUp has two Tavren boards. One board is needed here for the singular
    // header and the rows without board names, so the state is launched again before any frame
    // exists.
    storeFavorites({ owl });
    launchHome();
    HomeFrame& frame = makeFrame();
    frame.router().setTab(HomeTab::chat);
    ChatTab* tab = frame.chatTab();
    // The record changes after the tab is already there, so the rows below also prove that the tab
    // rebuilds itself from the monitor.
    setStatuses({ { owl.id,
        Status { .chat = 1,
            .chatRooms = { Room { .room = u"lobby"_s } },
            .dms
            = { DM { .with = u"bo"_s, .at = homeAt(5) }, DM { .with = u"cy"_s, .at = homeAt(4) } } } } });
    EXPECT_EQ(tab->list()->headers(), (QStringList { u"Rooms"_s, u"Messages"_s, u"Board"_s }));
    // One board: no board names on the rows.
    EXPECT_FALSE(qobject_cast<ChatRow*>(tab->list()->rowsOf(0)[0])->face().board);
    // The policy tells which rows offer a menu: rooms and boards keep Qt's default, and only
    // conversation rows ask for a custom one.
    EXPECT_EQ(tab->list()->rowsOf(0)[0]->contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_EQ(tab->list()->rowsOf(2)[0]->contextMenuPolicy(), Qt::DefaultContextMenu);
    EXPECT_EQ(tab->list()->rowsOf(1)[0]->contextMenuPolicy(), Qt::CustomContextMenu);

    // No parent is passed, so the test owns the menu and frees it. Entry 0 is "bo", whose date is
    // later than that of "cy" (5 against 4).
    std::unique_ptr<QMenu> menu(tab->makeConversationMenu(tab->visibleDMs()[0], nullptr));
    ASSERT_EQ(menu->actions().size(), 1);
    QAction* close = menu->actions()[0];
    EXPECT_EQ(close->text(), u"Close Conversation"_s);
    EXPECT_TRUE(close->property("destructive").toBool());
    close->trigger();
    // No new status has been set since the click: the row goes because of the close itself, not
    // because the board reported fewer conversations.
    ASSERT_EQ(tab->visibleDMs().size(), 1);
    EXPECT_EQ(tab->visibleDMs()[0].dm.with, u"cy"_s);
    // Closing a conversation only hides it. The board's chat count stays at 1.
    EXPECT_EQ(monitor->status(owl)->chat, 1);
    // The close is kept in the user's defaults under the board's own key, so it holds for this
    // board's "bo" alone.
    EXPECT_TRUE(ClosedDMStore::closedDMs(*user_, FavoriteStatusMonitor::boardKey(owl)).contains(u"bo"_s));
}

TEST_F(HomeFrameTest, TheEmbeddedChatLeavesThroughItsCloseAndAnUnknownIdShowsTheList)
{
    setStatuses({ { owl.id, Status { .chatRooms = { Room { .room = u"lobby"_s } } } } });
    QList<QUuid> made;
    std::function<void()> leave;
    HomeFrame::Services services;
    // Stands in for the real chat view: it notes each id it is built for and keeps the close
    // callback, so that the test can leave the chat as the view would.
    services.chatView = [&](const QUuid& id, std::function<void()> close, QWidget* parent) -> QWidget* {
        made.append(id);
        leave = std::move(close);
        return new QLabel(u"chat view"_s, parent);
    };
    HomeFrame& frame = makeFrame(std::move(services));
    frame.show();
    // The session must exist in the state before the row is clicked, since the tab embeds a view
    // only for an id the state holds; the last part of this test shows the other case.
    const QUuid first = *state_->createChatSession(owl);
    recorder.chatAnswer = [&](const Favorite&) { return std::optional(first); };
    frame.router().setTab(HomeTab::chat);
    qobject_cast<ChatRow*>(frame.chatTab()->list()->rowsOf(0)[0])->click();
    ChatTab* tab = frame.chatTab();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->showsEmbedded());
    EXPECT_EQ(made, QList<QUuid> { first });

    // The close clears the selection first, then ends the session.
    std::optional<QUuid> selectedAtEnd = QUuid();
    // The variable starts as a null id and not as nullopt. Finding nullopt afterwards therefore
    // proves both that this hook ran and that the selection was already empty when it did.
    recorder.beforeEnd = [&] { selectedAtEnd = frame.router().chat(); };
    leave();
    EXPECT_EQ(selectedAtEnd, std::nullopt);
    EXPECT_FALSE(frame.router().chat());
    EXPECT_EQ(recorder.endedChats, QList<QUuid> { first });
    EXPECT_EQ(state_->chatSession(first), nullptr);
    EXPECT_FALSE(tab->showsEmbedded());

    // The bar over the view leaves the same way.
    const QUuid second = *state_->createChatSession(owl);
    // A new session is needed because the first one has ended and its id is no longer held by the
    // state.
    recorder.chatAnswer = [&](const Favorite&) { return std::optional(second); };
    qobject_cast<ChatRow*>(tab->list()->rowsOf(0)[0])->click();
    ASSERT_TRUE(tab->leaveButton());
    tab->leaveButton()->click();
    EXPECT_FALSE(frame.router().chat());
    // The recorder's list runs on through the test, so the first id is still in it; exactly one
    // more was added.
    EXPECT_EQ(recorder.endedChats, (QList<QUuid> { first, second }));
    EXPECT_FALSE(tab->showsEmbedded());

    // An id the state does not hold: the list, and the selection stays.
    const QUuid unknown = QUuid::createUuid();
    recorder.chatAnswer = [&](const Favorite&) { return std::optional(unknown); };
    qobject_cast<ChatRow*>(tab->list()->rowsOf(0)[0])->click();
    // The router keeps the id it was given even though nothing can be shown for it, so the
    // selection alone does not tell whether a chat is on screen. The tab has to look the session
    // up.
    EXPECT_EQ(frame.router().chat(), unknown);
    EXPECT_FALSE(frame.chatTab()->showsEmbedded());
}

TEST_F(HomeFrameTest, NoTavrenBoardsShowTheEmptyNotes)
{
    // A telnet board alone counts as no Tavren board, so both tabs are left with nothing to list.
    storeFavorites({ plain });
    launchHome();
    HomeFrame& frame = makeFrame();
    frame.router().setTab(HomeTab::chat);
    // The frame is never shown here, so isVisible would be false for every child. isVisibleTo asks
    // instead whether the note would appear along with its tab.
    EXPECT_TRUE(frame.chatTab()->emptyNote()->isVisibleTo(frame.chatTab()));
    frame.router().setTab(HomeTab::inbox);
    EXPECT_TRUE(frame.inboxTab()->emptyNote()->isVisibleTo(frame.inboxTab()));
    EXPECT_EQ(frame.inboxTab()->header()->title()->text(), u"Inbox"_s);
    // Not even the mailboxes section is left: without a Tavren board its header goes too.
    EXPECT_TRUE(frame.inboxTab()->list()->headers().isEmpty());
}

TEST_F(HomeFrameTest, TheInboxListsRecentMailAndMailboxesAndOpensThem)
{
    // The count says 3 while only one of the two entries is unread, so "3 unread" below can come
    // only from the count. The entries are given oldest first to show that the tab sorts them.
    setStatuses({
        { owl.id,
            Status { .mail = 3,
                .recentMail = { MailItem { .id = 7,
                                    .thread = 70,
                                    .from = u"bob"_s,
                                    .subject = u"Hello"_s,
                                    .at = homeAt(10),
                                    .unread = true },
                    MailItem { .id = 8, .from = u"cy"_s, .subject = QString(), .at = homeAt(30) } } } },
    });
    HomeFrame& frame = makeFrame();
    frame.show();
    frame.router().setTab(HomeTab::inbox);
    InboxTab* tab = frame.inboxTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->list()->headers(), (QStringList { u"Recent"_s, u"Mailboxes"_s }));
    const InboxMailModel* rows = tab->messageModel();
    ASSERT_EQ(rows->rowCount(), 2);
    // Message 8 is newer (30 against 10) and so comes first. Its empty subject is replaced by a
    // text, or the row would show a blank line.
    EXPECT_EQ(rows->email(0).subject, u"(no subject)"_s);
    EXPECT_EQ(rows->board(0), u"Owl"_s);
    EXPECT_EQ(rows->email(1).threadId, 70);
    // The mailboxes are section 1 only because there is recent mail. Without any, that section is
    // left out and the mailboxes become section 0.
    auto* owlBox = qobject_cast<BoardListRow*>(tab->list()->rowsOf(1)[0]);
    auto* pellaryBox = qobject_cast<BoardListRow*>(tab->list()->rowsOf(1)[1]);
    EXPECT_EQ(owlBox->subtitle(), u"3 unread"_s);
    EXPECT_TRUE(owlBox->showsDot());
    EXPECT_EQ(pellaryBox->subtitle(), u"No new mail"_s);
    EXPECT_FALSE(pellaryBox->showsDot());

    // The row's menu is the mail window's, for the entry's message.
    std::unique_ptr<QMenu> menu(tab->makeMessageMenu(tab->recentMail()[1], nullptr));
    // This test looks only for a few of the items; their full order and dividers are checked where
    // the menu is opened by a right click.
    QStringList items;
    for (QAction* action : menu->actions()) {
        if (!action->isSeparator())
            items.append(action->text());
    }
    EXPECT_TRUE(items.contains(u"Reply"_s)) << items.join(u", "_s).toStdString();
    EXPECT_TRUE(items.contains(u"Mark as Read"_s)) << items.join(u", "_s).toStdString();
    EXPECT_TRUE(items.contains(u"Trash"_s)) << items.join(u", "_s).toStdString();
    EXPECT_EQ(tab->messageRow(tab->recentMail()[1]).board, u"Owl"_s);

    QListView* list = tab->messageList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(rows->index(1)).center());
    owlBox->click();
    // A message row passes its id and thread, 7 and 70, while a mailbox row passes no reference
    // and so opens the board's mail without choosing a message.
    EXPECT_EQ(recorder.mails,
        (QList<HomeRecorder::MailRequest> {
            { u"Owl"_s, BoardActions::MailReference { 7, 70 } }, { u"Owl"_s, std::nullopt } }));
    EXPECT_FALSE(tab->showsEmbedded());

    // While the board's mail window is open its mailbox says nothing is new.
    monitor->setViewOpen(StatusMonitoring::View::mail, owl.id);
    // The row is fetched again because the change in the monitor may have rebuilt the list, which
    // would leave owlBox dangling.
    EXPECT_EQ(qobject_cast<BoardListRow*>(tab->list()->rowsOf(1)[0])->subtitle(), u"No new mail"_s);
}

// A menu's items as shown: dividers "--", the destructive ones marked "!".
QStringList inboxMenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions()) {
        // The separator test comes first because a divider is an action too and would otherwise be
        // added as an empty text.
        if (action->isSeparator())
            texts.append(u"--"_s);
        else if (action->menu())
            texts.append(action->text() + u" \u25B8"_s);
        else
            texts.append(action->text() + (ChatMenu::isDestructive(action) ? u"!"_s : QString()));
    }
    return texts;
}

// The height of a message's row in the mail window's list: the same row view over its own model.
int mailWindowRowHeight(const ClientEmail& email, const QFont& font)
{
    // The view does not take ownership of a model or a delegate, so all three can live on the
    // stack for this one measurement.
    MailListModel rows;
    rows.setEmails({ email });
    QListView list;
    // The caller hands over the inbox list's font, since a row's height depends on it; with two
    // different fonts the comparison would say nothing about the layout.
    list.setFont(font);
    list.setModel(&rows);
    EmailRowView rowView;
    list.setItemDelegate(&rowView);
    return list.sizeHintForRow(0);
}

QStringList inboxButtonTexts(const QList<MailRowButton*>& buttons)
{
    QStringList texts;
    for (const MailRowButton* button : buttons)
        texts.append(button->text());
    return texts;
}

MailRowButton* inboxButtonNamed(const MailRowControls& controls, const QString& text)
{
    for (MailRowButton* button : controls.buttons()) {
        if (button->text() == text)
            return button;
    }
    // Null when no button carries the text. The caller clicks the result directly, so the text has
    // to match what the row shows at that moment.
    return nullptr;
}

TEST_F(HomeFrameTest, TheInboxRowsAreTheMailWindowsWithItsHoverButtonsMenuAndTap)
{
    // Both messages have id 7, because ids are unique only within a board. Code that looked an
    // entry up by id alone would mix up the two rows.
    setStatuses({
        { owl.id,
            Status { .mail = 1,
                .recentMail = { MailItem { .id = 7,
                    .from = u"bob"_s,
                    .subject = u"Hello"_s,
                    .at = homeAt(20),
                    .unread = true } } } },
        { pellary.id,
            Status { .recentMail = { MailItem { .id = 7,
                         .from = u"cy"_s,
                         .subject = u"Lunch"_s,
                         .at = homeAt(10),
                         .unread = false } } } },
    });
    HomeFrame& frame = makeFrame();
    // The frame has to be shown here: the checks on the hover buttons use isVisible, which is true
    // only inside a visible window.
    frame.show();
    frame.router().setTab(HomeTab::inbox);
    InboxTab* tab = frame.inboxTab();
    ASSERT_TRUE(tab);
    QListView* list = tab->messageList();
    ASSERT_TRUE(list->isVisibleTo(tab));
    EXPECT_TRUE(qobject_cast<EmailRowView*>(list->itemDelegate()));
    const InboxMailModel* rows = tab->messageModel();
    ASSERT_EQ(rows->rowCount(), 2); // one id on two boards is two rows
    EXPECT_EQ(rows->board(0), u"Owl"_s);
    EXPECT_EQ(rows->board(1), u"Pellary"_s);
    // The whole message list is one widget in the recent section, not one widget per message, so a
    // message is reached through the model's index.
    EXPECT_EQ(tab->list()->rowsOf(0), QList<QWidget*> { list });
    EXPECT_EQ(list->height(), list->sizeHintForRow(0) + list->sizeHintForRow(1)); // scrolls with the tab
    // The board's name is a line of its own under the subject.
    EXPECT_GT(list->sizeHintForRow(0), mailWindowRowHeight(rows->email(0), list->font()));

    // Hovering a row shows the mail window's buttons at its edges, for its read state.
    MailRowControls* controls = tab->rowControls();
    ASSERT_TRUE(controls);
    const QRect first = list->visualRect(rows->index(0));
    QTest::mouseMove(list->viewport(), first.center());
    EXPECT_EQ(QModelIndex(controls->hoveredIndex()), rows->index(0));
    ASSERT_TRUE(controls->leadingButtons()->isVisible());
    ASSERT_TRUE(controls->trailingButtons()->isVisible());
    EXPECT_EQ(
        inboxButtonTexts(controls->buttons()), (QStringList { u"Read"_s, u"Trash"_s, u"Move"_s, u"More"_s }));
    // The buttons' geometry and the row's rectangle share the viewport's coordinates, so a centre
    // inside the rectangle means that the buttons lie over the hovered row and not over its
    // neighbour.
    EXPECT_TRUE(first.contains(controls->leadingButtons()->geometry().center()));
    EXPECT_TRUE(first.contains(controls->trailingButtons()->geometry().center()));
    const QRect second = list->visualRect(rows->index(1));
    // Moving to the read message swaps the first button to "Unread": the buttons are the same set,
    // made to fit the row under the pointer.
    QTest::mouseMove(list->viewport(), second.center());
    EXPECT_EQ(inboxButtonTexts(controls->buttons()),
        (QStringList { u"Unread"_s, u"Trash"_s, u"Move"_s, u"More"_s }));

    // "More" opens the mail window's dialog over the tab, titled with the subject; it needs no session.
    QTest::mouseClick(inboxButtonNamed(*controls, u"More"_s), Qt::LeftButton);
    // The pointer is still on the second row, so the dialog must carry that message's subject,
    // "Lunch".
    ASSERT_TRUE(tab->actionsHost()->moreDialog());
    EXPECT_EQ(tab->actionsHost()->moreDialog()->windowTitle(), u"Lunch"_s);
    tab->actionsHost()->moreDialog()->reject();

    // A right click opens the mail window's menu for the row's message.
    QContextMenuEvent click(
        QContextMenuEvent::Mouse, first.center(), list->viewport()->mapToGlobal(first.center()));
    // The event is aimed at the first row while the last hover was on the second. "Mark as Read"
    // in the menu below shows that the row is taken from the event's position, not from the hover.
    QCoreApplication::sendEvent(list->viewport(), &click);
    QMenu* menu = controls->lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(inboxMenuTexts(menu),
        (QStringList { u"Reply"_s, u"Reply All"_s, u"Forward"_s, u"--"_s, u"Mark as Read"_s,
            u"Move to \u25B8"_s, u"--"_s, u"Report\u2026"_s, u"--"_s, u"Trash!"_s }));
    menu->close();

    // The pointer leaving hides the buttons; a click on a row asks for its board's mail with the message.
    QEvent leave(QEvent::Leave);
    // The leave event is sent by hand so that the buttons hide without depending on where the
    // platform thinks the pointer is.
    QCoreApplication::sendEvent(list->viewport(), &leave);
    EXPECT_FALSE(controls->leadingButtons()->isVisible());
    EXPECT_FALSE(controls->trailingButtons()->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    list->setCurrentIndex(rows->index(0));
    // Return on the current row has to do the same as a click, so the two requests below come from
    // the mouse on row 1 and the keyboard on row 0.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(recorder.mails,
        (QList<HomeRecorder::MailRequest> { { u"Pellary"_s, BoardActions::MailReference { 7, std::nullopt } },
            { u"Owl"_s, BoardActions::MailReference { 7, std::nullopt } } }));
}

TEST_F(HomeFrameTest, WithOneBoardTheRowsAreAsTallAsTheMailWindowsAndNameNoBoard)
{
    // Plain is kept in the list on purpose: two favourites but one Tavren board, and it is the
    // latter number that decides whether rows name their board.
    storeFavorites({ owl, plain });
    launchHome();
    setStatuses({ { owl.id,
        Status { .recentMail
            = { MailItem { .id = 7, .from = u"bob"_s, .subject = u"Hello"_s, .at = homeAt(20) } } } } });
    HomeFrame& frame = makeFrame();
    frame.show();
    frame.router().setTab(HomeTab::inbox);
    InboxTab* tab = frame.inboxTab();
    ASSERT_EQ(tab->messageModel()->rowCount(), 1);
    EXPECT_EQ(tab->messageModel()->board(0), std::nullopt);
    // The role gives an invalid variant, not an empty text, so the row view can tell that there is
    // no board line to make room for.
    EXPECT_FALSE(tab->messageModel()->index(0).data(EmailRowView::boardRole).isValid());

    EXPECT_EQ(tab->messageList()->sizeHintForRow(0),
        mailWindowRowHeight(tab->messageModel()->email(0), tab->messageList()->font()));
}

TEST_F(HomeFrameTest, RowActionsMirrorIntoTheRecordAtOnce)
{
    // The count of 2 agrees with the entries: 7 and 9 are unread, 8 is read. Each step below
    // changes it by one or not at all.
    setStatuses({ { owl.id,
        Status { .mail = 2,
            .recentMail = { MailItem { .id = 7, .unread = true }, MailItem { .id = 8, .unread = false },
                MailItem { .id = 9, .unread = true } } } } });
    HomeFrame& frame = makeFrame();
    frame.router().setTab(HomeTab::inbox);
    InboxTab* tab = frame.inboxTab();
    // Targets are looked up afresh for each action because every action changes the record they
    // come from. An id that is gone gives an empty target.
    const auto target = [&](qint64 id) {
        for (const home::RecentMail& entry : tab->recentMail()) {
            if (entry.mail.id == id)
                return tab->mailTarget(entry);
        }
        return MailTarget {};
    };
    // Marking unread twice raises the count once.
    tab->mailActions().onUnreadChanged(target(8), true);
    // The record already has 8 as unread after the first call, so the second finds no change: the
    // count goes from 2 to 3 and stays there.
    tab->mailActions().onUnreadChanged(target(8), true);
    EXPECT_EQ(monitor->status(owl)->mail, 3);
    // Deleting an unread entry lowers it by one and the row goes; a read one leaves it.
    tab->mailActions().onRemoved(target(7));
    EXPECT_EQ(monitor->status(owl)->mail, 2);
    tab->mailActions().onUnreadChanged(target(8), false);
    tab->mailActions().onRemoved(target(8));
    // Marking 8 as read takes the count from 2 to 1. Removing it then takes nothing more, since a
    // read message was not part of the count.
    EXPECT_EQ(monitor->status(owl)->mail, 1);
    ASSERT_EQ(tab->messageModel()->rowCount(), 1);
    EXPECT_EQ(tab->messageModel()->email(0).id, 9);
    // A board no longer listed is left alone.
    MailTarget stranger = target(9);
    // Everything else in the target is still valid, message 9 included, so only the board can be
    // the reason that nothing changes.
    stranger.board = plain.id;
    tab->mailActions().onRemoved(stranger);
    EXPECT_EQ(monitor->status(owl)->mail, 1);
}

TEST_F(HomeFrameTest, TheIdleCloseOutlivesTheInboxTabsView)
{
    setStatuses({ { owl.id, Status { .mail = 1, .recentMail = { MailItem { .id = 7, .unread = true } } } } });
    HomeFrame& frame = makeFrame();
    frame.router().setTab(HomeTab::inbox);
    const MailTarget target = frame.inboxTab()->mailTarget(frame.inboxTab()->recentMail()[0]);
    // Opening the session also starts its idle minute, with no board and no real action needed.
    target.openSession(); // what a row action does first
    ASSERT_EQ(factory_.mails.size(), 1u);
    const QUuid session = factory_.mails[0]->id();
    // Another tab within the minute: the inbox's view is gone, the close is not.
    frame.router().setTab(HomeTab::chat);
    // The old tab is removed with a deferred delete, which otherwise waits for an event loop that
    // does not run here. Without this line the tab could still be alive and the test would prove
    // nothing about the close outliving it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frame.inboxTab());
    // The minute runs on the manual scheduler, so no real time passes. The close has to belong to
    // something that lives longer than the tab.
    scheduler_->advance(60s);
    EXPECT_EQ(recorder.endedMails, QList<QUuid> { session });
    EXPECT_EQ(state_->mailSession(session), nullptr);
}

TEST_F(HomeFrameTest, TheEmbeddedMailLeavesThroughItsClose)
{
    // No recent mail is given, so the mailboxes are section 0 here and the row clicked below is
    // Owl's mailbox.
    setStatuses({ { owl.id, Status { .mail = 1 } } });
    std::function<void()> leave;
    QList<InboxTab::MailPane> panes;
    HomeFrame::Services services;
    services.mailView = [&](const QUuid&, InboxTab::MailPane pane, std::function<void(const QUuid&)>,
                            std::function<void()> close, QWidget*) -> QWidget* {
        panes.append(pane);
        leave = std::move(close);
        return new QLabel(u"mail view"_s);
    };
    HomeFrame& frame = makeFrame(std::move(services));
    const QUuid session = *state_->createMailSession(owl);
    recorder.mailAnswer = [&](const Favorite&) { return std::optional(session); };
    frame.router().setTab(HomeTab::inbox);
    qobject_cast<BoardListRow*>(frame.inboxTab()->list()->rowsOf(0)[0])->click();
    InboxTab* tab = frame.inboxTab();
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->showsEmbedded());
    // One entry means that the view was built once, and as the split pane, for a click on a
    // mailbox.
    EXPECT_EQ(panes, QList<InboxTab::MailPane> { InboxTab::MailPane::split });
    ASSERT_TRUE(leave);
    leave();
    EXPECT_FALSE(frame.router().mail());
    EXPECT_EQ(recorder.endedMails, QList<QUuid> { session });
    EXPECT_FALSE(tab->showsEmbedded());
}

} // namespace
} // namespace tavren
