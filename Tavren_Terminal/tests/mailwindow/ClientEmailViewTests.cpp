// The mail window offscreen on the scripted transport: connection line, panes, list states and counts,
// the debounced open, delete and the next selection, keys, search, compose, save and the send alerts.

#include "MailWindowFixture.h"

#include "mail/MailActions.h"
#include "mail/MailSaveFolder.h"
#include "mail/ui/EmailDetailView.h"
#include "mail/ui/MailSidebarView.h"
#include "mail/ui/MailWindowSheets.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "transfers/DownloadFolder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

using namespace tavren;
using namespace tavren::test;
using namespace std::chrono_literals;

namespace {

// Compares the whole text, mnemonic marks included. Returns null when no button matches or the
// match is not a push button, so a changed title would crash the caller that clicks at once.
QPushButton* buttonTitled(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// Mnemonic marks are removed and the texts sorted, because the platform style decides the order of
// the buttons. Expected lists must be in sorted order too.
QStringList buttonTexts(QMessageBox* box)
{
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts.append(button->text().remove(u'&'));
    texts.sort();
    return texts;
}

// How a toolbar icon is drawn at 32 pixels: the share of its pixels that are mostly opaque, and the colour
// of the most opaque one.
struct ToolbarIconInk {
    double coverage = 0;
    // Fully transparent at the start, so the first pixel with any opacity replaces it. An icon
    // that draws nothing leaves it transparent.
    QColor ink { Qt::transparent };
};

// Goes over every pixel once. Edges are smoothed by blending, so only pixels of at least half
// opacity count as covered, and the ink is read from the most opaque pixel; among equals the first
// one stays.
ToolbarIconInk toolbarIconInk(const QIcon& icon)
{
    const QImage picture = icon.pixmap(QSize(32, 32)).toImage();
    ToolbarIconInk drawn;
    int covered = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            covered += pixel.alpha() >= 128 ? 1 : 0;
            if (pixel.alpha() > drawn.ink.alpha())
                drawn.ink = pixel;
        }
    // Divides by the picture's real size, which can differ from the 32 by 32 asked for, on a
    // scaled display for example.
    drawn.coverage = double(covered) / (picture.width() * picture.height());
    return drawn;
}

} // namespace

TEST_F(MailWindowTest, TitleAndConnectionLineFollowTheSession)
{
    makeView();
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8("Tavren \xE2\x80\x94 Mail"));
    EXPECT_EQ(view->connectionLabel()->text(), "Connecting...");
    EXPECT_EQ(view->listState(), ClientEmailView::ListState::connecting);
    connectFully();
    EXPECT_EQ(view->connectionLabel()->text(), "Connected");
    // A connection lost after it was up leads to reconnecting, not to the failed state of a
    // connection that could not be made at all.
    transport->lose();
    EXPECT_TRUE(session->isReconnecting());
    EXPECT_EQ(view->connectionLabel()->text(), "Reconnecting...");
}

// Walks through the three kinds of pane. Parts a pane does not have are null rather than hidden,
// so callers have to check the pointers for the list and message panes.
TEST_F(MailWindowTest, EachPaneHasItsOwnToolbarTitleAndReader)
{
    struct Case {
        ClientEmailView::Pane pane;
        bool title;
        bool search;
        bool messageButtons;
        ClientEmailView::MessageState emptyReader;
    };
    // The message pane starts in progress because it is opened for a message on its way, while the
    // other two show the placeholder until something is chosen.
    const Case cases[] = {
        { ClientEmailView::Pane::split, true, true, true, ClientEmailView::MessageState::placeholder },
        { ClientEmailView::Pane::list, true, true, false, ClientEmailView::MessageState::placeholder },
        { ClientEmailView::Pane::message, false, false, false, ClientEmailView::MessageState::progress },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.pane));
        makeView(c.pane);
        EXPECT_EQ(!view->windowTitle().isEmpty(), c.title);
        EXPECT_EQ(view->searchField() != nullptr, c.search);
        EXPECT_EQ(view->replyAction() != nullptr, c.messageButtons);
        EXPECT_EQ(view->deleteAction() != nullptr, c.messageButtons);
        ASSERT_NE(view->composeAction(), nullptr);
        EXPECT_EQ(view->composeAction()->toolTip(), "New message (Ctrl+N)");
        EXPECT_EQ(view->messageState(), c.emptyReader);
    }
    // A split pane again: the table ended with the message pane, which has no reply, delete or
    // search parts to ask for their texts.
    makeView();
    EXPECT_EQ(view->replyAction()->toolTip(), "Reply (Ctrl+R)");
    EXPECT_EQ(view->replyAllAction()->toolTip(), "Reply All (Ctrl+Shift+R)");
    EXPECT_EQ(view->forwardAction()->toolTip(), "Forward (Ctrl+Shift+F)");
    EXPECT_EQ(view->deleteAction()->toolTip(), "Delete (Del)");
    EXPECT_EQ(view->searchField()->placeholderText(), "Search all mail");
    EXPECT_EQ(view->placeholderLabel()->text(), "Select an email to read");
}

TEST_F(MailWindowTest, HeaderCountsLoadMoreAndEmptyViews)
{
    makeView();
    connectFully();
    // 50 messages are listed of 120 in the folder, so the header shows both numbers and more can
    // be loaded.
    showInbox(50, 120);
    EXPECT_EQ(view->listState(), ClientEmailView::ListState::list);
    EXPECT_EQ(view->folderTitleLabel()->text(), "Inbox");
    EXPECT_EQ(view->countLabel()->text(), "(50 of 120)");
    EXPECT_FALSE(view->loadMoreButton()->isHidden());
    EXPECT_EQ(view->loadMoreButton()->text(), "Load More (50 of 120)");
    view->loadMoreButton()->click();
    ASSERT_EQ(sentOf("loadMore").size(), 1);
    // The ids start at 101 in the top row, so 150 is the bottom row of the fifty. The next page is
    // asked for from the last message shown.
    EXPECT_EQ(sentOf("loadMore")[0].value("beforeId").toInteger(), 150);

    // With no total given it equals the number listed. The header then shrinks to one number and
    // the button goes away.
    showInbox(120);
    EXPECT_EQ(view->countLabel()->text(), "(120)");
    EXPECT_TRUE(view->loadMoreButton()->isHidden());

    // The folder is not chosen in the view first: title and empty text follow the folder that the
    // board's list names.
    event(inboxPage(0, 0, "Work"));
    EXPECT_EQ(view->listState(), ClientEmailView::ListState::empty);
    EXPECT_EQ(view->folderTitleLabel()->text(), "Work");
    EXPECT_EQ(view->emptyLabel()->text(), "No messages in Work");
    event(inboxPage(0, 0, "trash"));
    EXPECT_EQ(view->emptyLabel()->text(), "Trash is empty");

    // A submitted search is answered by a list whose folder is "search"; the title and the empty
    // text have their own words for it.
    view->setSearchText("lunch");
    view->submitSearch();
    event(inboxPage(0, 0, "search"));
    EXPECT_EQ(view->folderTitleLabel()->text(), "Search Results");
    EXPECT_EQ(view->emptyLabel()->text(), "No results");
}

TEST_F(MailWindowTest, AnotherFolderShowsLoadingUntilItsListComes)
{
    makeView();
    connectFully();
    showInbox(5);
    struct Step {
        const char* what;
        std::function<void()> act;
        ClientEmailView::ListState state;
        const char* title;
        bool countShown;
    };
    // The steps build on each other and must stay in this order. Choosing Sent is only "loading"
    // because the inbox was shown, and choosing it again only keeps its rows because its list came
    // in between.
    const Step steps[] = {
        { "Sent chosen", [this] { view->selectFolder("sent"); }, ClientEmailView::ListState::loading, "Sent",
            false },
        { "its list", [this] { event(inboxPage(2, 2, "sent", 300)); }, ClientEmailView::ListState::list,
            "Sent", true },
        { "the same folder again keeps its rows", [this] { view->selectFolder("sent"); },
            ClientEmailView::ListState::list, "Sent", true },
        { "a search",
            [this] {
                view->setSearchText("lunch");
                view->submitSearch();
            },
            ClientEmailView::ListState::loading, "Search Results", false },
        { "no results", [this] { event(inboxPage(0, 0, "search")); }, ClientEmailView::ListState::empty,
            "Search Results", true },
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(view->listState(), step.state) << step.what;
        EXPECT_EQ(view->folderTitleLabel()->text(), step.title) << step.what;
        // The count is hidden while loading, when it would still belong to the folder left behind.
        // An empty result shows it again.
        EXPECT_EQ(view->countLabel()->isVisibleTo(view.get()), step.countShown) << step.what;
    }
}

TEST_F(MailWindowTest, ConnectionFailureReplacesTheList)
{
    // The view is made over the session of the fixture, so the session has to be replaced before
    // the view exists.
    makeSession(mailBoard(0)); // a stored port no connection can use
    makeView();
    session->connect();
    // The error is there as soon as connect() returns; no clock has to move, as no attempt is
    // under way.
    ASSERT_TRUE(session->connectionError());
    EXPECT_EQ(view->listState(), ClientEmailView::ListState::failed);
    EXPECT_EQ(view->failureLabel()->text(), *session->connectionError());
    // The failure takes the place of the list, so no count may stand beside it.
    EXPECT_FALSE(view->countLabel()->isVisibleTo(view.get()));
}

TEST_F(MailWindowTest, OnlyTheRowTheSelectionRestsOnOpens)
{
    makeView();
    connectFully();
    showInbox(5);
    // Each click restarts the wait of 150 ms. The clicks come at 0, 50 and 100 ms, so 101 and 102
    // are passed over, and 103 is opened at 250 ms and not a millisecond earlier.
    clickRow(101);
    advanceView(50ms);
    clickRow(102);
    advanceView(50ms);
    clickRow(103);
    advanceView(149ms);
    EXPECT_TRUE(sentOf("read").isEmpty());
    // The last millisecond of the wait: together with the 149 above it makes the 150 at which the
    // message is asked for.
    advanceView(1ms);
    EXPECT_EQ(idsOf(sentOf("read")), QList<qint64>({ 103 }));
    EXPECT_EQ(view->selectedIds(), QSet<qint64>({ 103 }));

    // The reader changes when the board's answer arrives, not when the message is asked for.
    event({ { "type", "emailDetail" }, { "id", 103 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Message 103" }, { "body", "hi" } });
    EXPECT_EQ(view->messageState(), ClientEmailView::MessageState::detail);

    transport->forgetSent();
    // The Control key adds a second row to the selection instead of replacing it.
    clickRow(104, Qt::ControlModifier);
    advanceView(1s);
    EXPECT_TRUE(sentOf("read").isEmpty()); // two rows open nothing; the reader keeps its message
    EXPECT_EQ(view->messageState(), ClientEmailView::MessageState::detail);

    // Emptying the selection also closes the open message in the session, unlike a selection of
    // several rows, which keeps it.
    view->setSelectedIds({});
    EXPECT_FALSE(session->selectedEmail());
    EXPECT_EQ(view->messageState(), ClientEmailView::MessageState::placeholder);
}

TEST_F(MailWindowTest, ConversationsOpenAsThreadsFromTwoMessages)
{
    // Set before connecting, so that the list is taken as one of conversations from the start.
    session->setThreaded(true);
    makeView();
    connectFully();
    // Both messages carry a thread id; only the thread count, 2 against 1, tells a conversation
    // from a single message.
    event(QJsonObject { { "type", "emailList" }, { "folder", "inbox" }, { "totalCount", 2 },
        { "emails",
            QJsonArray { QJsonObject { { "id", 1 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
                             { "subject", "pair" }, { "threadId", 70 }, { "threadCount", 2 } },
                QJsonObject { { "id", 2 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
                    { "subject", "single" }, { "threadId", 80 }, { "threadCount", 1 } } } } });
    // Drops what connecting sent, so that the order checked below starts with the first row
    // opened.
    transport->forgetSent();
    view->setSelectedIds({ 1 });
    advanceView(150ms);
    view->setSelectedIds({ 2 });
    advanceView(150ms);
    // A conversation is asked for by its thread id, 70, and a lone message by its own id, 2, even
    // though it has a thread id as well.
    ASSERT_EQ(sentTypes(), QStringList({ "thread", "read" }));
    EXPECT_EQ(transport->sentFrames()[0].value("threadId").toInteger(), 70);
    EXPECT_EQ(transport->sentFrames()[1].value("id").toInteger(), 2);
}

TEST_F(MailWindowTest, DeletePicksTheNextRowAndSendsOneRequestPerMessage)
{
    makeView();
    connectFully();
    showInbox(5); // 101 (top) … 105 (bottom)
    struct Case {
        QSet<qint64> selected;
        QList<qint64> deleted;
        QSet<qint64> next;
    };
    // The next selection is the row below the deleted ones: 104 after 102 and 103. When nothing
    // lies below, it is the row above, 104 after 105, and when the list is left empty, nothing.
    const Case cases[] = {
        { { 102, 103 }, { 102, 103 }, { 104 } },
        { { 105 }, { 105 }, { 104 } },
        { { 101, 102, 103, 104, 105 }, { 101, 102, 103, 104, 105 }, {} },
    };
    for (const Case& c : cases) {
        // Brings back the rows the case before removed, so every case starts from the same five.
        showInbox(5);
        view->setSelectedIds(c.selected);
        view->list()->setFocus();
        pressOnList(Qt::Key_Delete);
        // The requests go out in list order, one for each message, although the selection is a set
        // without an order of its own.
        EXPECT_EQ(idsOf(sentOf("delete")), c.deleted);
        EXPECT_EQ(view->selectedIds(), c.next);
        // The rows are gone at once, without an answer from the board.
        for (qint64 id : c.deleted)
            EXPECT_EQ(view->model()->rowOf(id), -1) << id;
        transport->forgetSent();
    }
}

TEST_F(MailWindowTest, DeleteWithNothingSelectedTakesTheOpenMessageOrPassesTheKeyOn)
{
    makeView();
    connectFully();
    showInbox(3);
    view->setSelectedIds({});
    // False tells the caller that nothing was deleted, which is what lets the key travel on.
    EXPECT_FALSE(view->deleteSelected());
    EXPECT_FALSE(view->deleteAction()->isEnabled());
    // The key goes on to the window when nothing is deleted.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent straight to the list, because the accepted flag of the event is what matters here.
    QApplication::sendEvent(view->list(), &press);
    EXPECT_FALSE(press.isAccepted());

    // The message is opened by the board's answer alone, so it is open without being selected.
    // Delete has to fall back on it.
    event({ { "type", "emailDetail" }, { "id", 102 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Message 102" } });
    EXPECT_TRUE(view->deleteAction()->isEnabled());
    view->deleteAction()->trigger();
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 102 }));
    EXPECT_FALSE(session->selectedEmail());
    // The row below the deleted message is selected just as it is after deleting a selection: 103
    // follows 102.
    EXPECT_EQ(view->selectedIds(), QSet<qint64>({ 103 }));
}

// The old way removed the rows and dropped the requests while the board was away.
TEST_F(MailWindowTest, ChangesMadeOfflineAreSentWhenTheBoardIsBack)
{
    makeView();
    connectFully();
    showInbox(3);
    transport->lose();
    ASSERT_FALSE(session->isMailConnected());
    view->setSelectedIds({ 101 });
    // True although the board is away: the delete counts as done for the user and waits in the
    // session.
    EXPECT_TRUE(view->deleteSelected());
    EXPECT_EQ(view->model()->rowOf(101), -1); // gone from the list at once
    // Drops on two targets, which become different requests later: a named folder gives a move,
    // the trash gives a delete.
    view->dropMessage(102, "Work");
    view->dropMessage(103, "trash");
    // Moves the clock just far enough for the first attempt to reconnect; without it the transport
    // would not be asked to come up.
    advance(MailSession::reconnectDelay(1));
    transport->comeUp();
    // The greeting with the marker leads the session back into mail. It is not yet an answer to
    // it, so the waiting changes must stay where they are.
    transport->deliver("Welcome\r\n" + mailMarker);
    // Whatever the return to mail sent is of no interest; from here on only the held changes
    // should show up.
    transport->forgetSent();
    EXPECT_TRUE(transport->sentFrames().isEmpty()); // not before the board answers
    // Any event from the board shows that it is listening, and this first one lets the waiting
    // changes go.
    event({ { "type", "unreadCount" }, { "count", 0 } });
    QStringList changes = sentTypes();
    // The session asks for the user list at this point too; it is no change and its place among
    // them is left open.
    changes.removeAll("userList");
    // The changes keep the order in which they were made: 101 deleted, 102 moved to Work, 103
    // dropped on the trash.
    EXPECT_EQ(changes, QStringList({ "delete", "move", "delete" }));
    EXPECT_EQ(idsOf(sentOf("delete")), QList<qint64>({ 101, 103 }));
    EXPECT_EQ(sentOf("move")[0].value("folder").toString(), "Work");
}

TEST_F(MailWindowTest, HomeAndEndSelectTheEnds)
{
    makeView();
    connectFully();
    view->list()->setFocus();
    pressOnList(Qt::Key_End); // an empty list
    EXPECT_TRUE(view->selectedIds().isEmpty());
    showInbox(40);
    pressOnList(Qt::Key_End);
    // Forty rows numbered from 101 end at 140, which is row 39 counted from zero.
    EXPECT_EQ(view->selectedIds(), QSet<qint64>({ 140 }));
    const QRect last = view->list()->visualRect(view->model()->index(39));
    // Selecting the row is not enough; the list must also have scrolled so that the whole row is
    // in sight.
    EXPECT_TRUE(view->list()->viewport()->rect().contains(last));
    pressOnList(Qt::Key_Home);
    EXPECT_EQ(view->selectedIds(), QSet<qint64>({ 101 }));
    advanceView(150ms);
    // End and Home came without any time between them, so the wait for 140 was cut short and only
    // 101 is opened.
    EXPECT_EQ(idsOf(sentOf("read")), QList<qint64>({ 101 }));
}

TEST_F(MailWindowTest, OrderChangesKeepTheSelection)
{
    makeView();
    connectFully();
    showInbox(4);
    QMenu* menu = view->sortButton()->menu();
    ASSERT_EQ(menu->actions().size(), 3);
    QStringList titles;
    // A star marks the checked entry, so one comparison covers the titles, their order and the
    // choice at the start.
    for (QAction* action : menu->actions())
        titles.append(action->text() + (action->isChecked() ? " *" : ""));
    EXPECT_EQ(titles, QStringList({ "Newest First *", "Oldest First", "Unread First" }));
    view->setSelectedIds({ 102 });
    // The counter shows that a change of order sorts the model once and no more; a second sort
    // would not be visible in the rows.
    const int sortsBefore = view->model()->sortCount();
    view->setEmailSort(EmailSort::dateAsc);
    EXPECT_EQ(view->model()->sortCount(), sortsBefore + 1);
    // Ids rise with age, 101 being the newest, so oldest first puts 104 on top.
    EXPECT_EQ(view->sortedEmails().first().id, 104);
    EXPECT_EQ(view->list()->selectionModel()->selectedIndexes().size(), 1);
    // The selection belongs to the message, not to the row: it has to move along to wherever 102
    // now stands.
    EXPECT_EQ(view->list()->selectionModel()->selectedIndexes()[0].row(), view->model()->rowOf(102));
    // The menu's action and setEmailSort must end in the same state, with one entry checked at a
    // time.
    menu->actions()[2]->trigger();
    EXPECT_EQ(view->emailSort(), EmailSort::unreadFirst);
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    EXPECT_FALSE(menu->actions()[1]->isChecked());
}

TEST_F(MailWindowTest, TheConversationsToggleReloadsTheFolderAndClosesTheThread)
{
    makeView();
    connectFully();
    event(inboxPage(2, 2, "Work"));
    // A thread arrives without being chosen in the list, which is enough to bring the reader into
    // its thread state.
    event({ { "type", "threadEmails" }, { "threadId", 5 },
        { "emails",
            QJsonArray { QJsonObject { { "id", 1 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
                { "subject", "s" } } } } });
    ASSERT_EQ(view->messageState(), ClientEmailView::MessageState::thread);
    EXPECT_EQ(view->threadedButton()->toolTip(), "Organize by conversation");
    transport->forgetSent();
    // One click does four things: it switches the session, stores the choice in the settings,
    // closes the open thread and asks for the folder again.
    view->threadedButton()->click();
    EXPECT_TRUE(session->isThreaded());
    EXPECT_TRUE(defaults.boolValue(MailSession::organizeByConversationKey));
    EXPECT_TRUE(session->threadEmails().isEmpty());
    EXPECT_FALSE(session->selectedThreadId());
    EXPECT_EQ(view->threadedButton()->toolTip(), "Disable conversations");
    ASSERT_EQ(sentTypes(), QStringList({ "folder" }));
    // The request names the folder shown, Work, not the inbox, and carries the new setting so that
    // the board groups its answer accordingly.
    EXPECT_EQ(transport->sentFrames()[0].value("name").toString(), "Work");
    EXPECT_TRUE(transport->sentFrames()[0].value("threaded").toBool());
}

TEST_F(MailWindowTest, SearchSubmitsTrimmedTextAndClearingGoesBack)
{
    makeView();
    connectFully();
    showInbox(3);
    view->searchField()->setFocus();
    // Only blanks are typed here, a tab among them. After trimming nothing is left, so Return must
    // neither send a search nor put the view into its searching state.
    QTest::keyClicks(view->searchField(), " \t ");
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    EXPECT_TRUE(sentOf("search").isEmpty());
    EXPECT_FALSE(view->isSearching());

    view->searchField()->clear();
    QTest::keyClicks(view->searchField(), "  lunch ");
    QTest::keyClick(view->searchField(), Qt::Key_Return);
    ASSERT_EQ(sentOf("search").size(), 1);
    EXPECT_EQ(sentOf("search")[0].value("query").toString(), "lunch");
    EXPECT_TRUE(view->isSearching());

    transport->forgetSent();
    // Emptying the field is enough to leave the search, without pressing Return, and the folder
    // from before is asked for again.
    view->searchField()->clear();
    EXPECT_FALSE(view->isSearching());
    // The inbox has a request type of its own; other folders are asked for by "folder" and a name.
    EXPECT_EQ(sentTypes(), QStringList({ "inbox" }));

    // A search whose answer named another folder returns to that one.
    view->setSearchText("x");
    view->submitSearch();
    // The answer to a search normally names "search". This one names Work, so that is the folder
    // to return to when the field is cleared.
    event(inboxPage(1, 1, "Work"));
    transport->forgetSent();
    view->setSearchText("");
    ASSERT_EQ(sentTypes(), QStringList({ "folder" }));
    EXPECT_EQ(transport->sentFrames()[0].value("name").toString(), "Work");
}

// After a search, choosing the mailbox that is still selected shows it, and so does the conversations toggle.
TEST_F(MailWindowTest, ChoosingTheSelectedMailboxAfterASearchShowsIt)
{
    makeView();
    connectFully();
    showInbox(3);
    MailSidebarView* sidebar = view->sidebar();
    QListWidgetItem* inbox = sidebar->itemForFolder("inbox");
    ASSERT_TRUE(inbox);
    // A real click in the middle of the row, not a change of the selection from code, since the
    // point is what a click does on a row that is already selected.
    auto clickInbox = [&] {
        QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, sidebar->visualItemRect(inbox).center());
    };
    // Makes the inbox the selected row, so the clicks that follow do not change the selection.
    clickInbox();
    ASSERT_TRUE(inbox->isSelected());
    transport->forgetSent();
    // Shown already: a click asks for nothing.
    clickInbox();
    EXPECT_TRUE(transport->sentFrames().isEmpty());

    view->setSearchText("lunch");
    // The search leaves the sidebar's selection alone: the inbox stays selected though its list is
    // no longer shown.
    view->submitSearch();
    // The board's answer may name the folder it searched.
    event(inboxPage(1, 1, "inbox"));
    transport->forgetSent();
    // The row is selected already, so no change of selection is reported and the click itself has
    // to bring the inbox back and end the search.
    clickInbox();
    EXPECT_EQ(sentTypes(), QStringList({ "inbox" }));
    EXPECT_FALSE(view->isSearching());

    view->setSearchText("lunch");
    view->submitSearch();
    transport->forgetSent();
    // Kept from before the switch, so the check below works whichever way the setting stood.
    const bool threaded = session->isThreaded();
    view->toggleThreaded();
    // Leaves the search as well: the reload asks for the inbox, not for the search again.
    ASSERT_EQ(sentTypes(), QStringList({ "inbox" }));
    EXPECT_EQ(transport->sentFrames()[0].value("threaded").toBool(), !threaded);
}

TEST_F(MailWindowTest, ComposeButtonsOpenOneComposeWindowEach)
{
    makeView();
    connectFully();
    showInbox(2);
    // With no message open there is nothing to reply to. Triggering a disabled action does
    // nothing, so no compose window may come of it.
    EXPECT_FALSE(view->replyAction()->isEnabled());
    view->replyAction()->trigger();
    EXPECT_TRUE(composed.isEmpty());
    // The shortcuts are sent to the window, so they must work wherever the focus is.
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(composed.size(), 1);
    EXPECT_TRUE(composed[0].to.isEmpty());
    EXPECT_FALSE(composed[0].inReplyTo);

    event({ { "type", "emailDetail" }, { "id", 101 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Lunch" }, { "body", "noon?" } });
    EXPECT_TRUE(view->replyAction()->isEnabled());
    QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    // One window for Ctrl+N, one for the reply and one for the forward; none replaces another.
    ASSERT_EQ(composed.size(), 3);
    EXPECT_EQ(composed[1].subject, "Re: Lunch");
    EXPECT_EQ(composed[1].inReplyTo, 101);
    EXPECT_EQ(composed[2].subject, "Fwd: Lunch");
    // Each compose state has its own id, even when two start from the same message.
    EXPECT_NE(composed[1].id, composed[2].id);
    // The session's request must be empty again after the host has taken it, or the same window
    // could be opened twice.
    EXPECT_FALSE(view->actions().compose()); // taken by the host
}

TEST_F(MailWindowTest, EmbeddedListOpensOnTheHomePageAndSelectsNothing)
{
    QList<QUuid> pushed;
    // The list pane reports an opened message through this callback, which is handed the session's
    // id and not the message's.
    makeView(ClientEmailView::Pane::list, [&](const QUuid& id) { pushed.append(id); });
    connectFully();
    showInbox(3);
    clickRow(102);
    // The embedded list keeps no selection, so the same row can be clicked again later and open
    // again.
    EXPECT_TRUE(view->selectedIds().isEmpty());
    EXPECT_TRUE(view->list()->selectionModel()->selectedIndexes().isEmpty());
    // The message is asked for at once; no clock has been moved, so the wait of the split pane
    // does not apply here.
    EXPECT_EQ(idsOf(sentOf("read")), QList<qint64>({ 102 }));
    EXPECT_EQ(pushed, QList<QUuid>({ session->id() }));
}

TEST_F(MailWindowTest, OpenOnConnectWaitsForAListThatHoldsTheMessage)
{
    // The message id, 999, is never listed, so only the thread id, 7, can lead to a row.
    session->openOnConnect = MailOpenRequest { 999, 7 };
    makeView();
    connectFully();
    showInbox(2);
    // The request has to survive lists that do not hold the message, since a later one may.
    EXPECT_TRUE(session->openOnConnect); // nothing of it listed yet
    QJsonObject page = inboxPage(2, 2);
    QJsonArray emails = page["emails"].toArray();
    // The JSON classes hand out copies, so the changed message has to be put back into the array
    // and the array back into the page.
    QJsonObject second = emails[1].toObject();
    second["threadId"] = 7;
    emails[1] = second;
    page["emails"] = emails;
    event(page);
    // Cleared on the first match, so that later lists do not pull the selection back to this
    // message.
    EXPECT_FALSE(session->openOnConnect);
    EXPECT_EQ(view->selectedIds(), QSet<qint64>({ 102 }));
    // Opened directly, without the wait of a click; the selection that comes with it must not
    // start a second request.
    EXPECT_EQ(idsOf(sentOf("read")), QList<qint64>({ 102 }));
    advanceView(1s);
    EXPECT_EQ(sentOf("read").size(), 1); // opened once, not again after the debounce
}

TEST_F(MailWindowTest, SaveMessageWritesTheRawSourceOrSaysWhyNot)
{
    QTemporaryDir folder;
    makeView();
    connectFully();
    showInbox(1);
    view->saveCurrentMessage(); // nothing open: nothing asked
    EXPECT_TRUE(sentOf("readRaw").isEmpty());
    event({ { "type", "emailDetail" }, { "id", 101 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Re: a/b" } });
    // The source comes in two parts, first an event naming the message and then a frame with the
    // bytes. The order matters, as the second part carries no id.
    auto answerRaw = [&](const QByteArray& raw) {
        event({ { "type", "rawSource" }, { "id", 101 } });
        transport->deliver(ScriptedTransport::frame(2, raw));
    };

    // The path the save dialog of the fixture will answer with; it must be set before the source
    // arrives.
    savePath = folder.filePath("saved.eml");
    view->saveCurrentMessage();
    ASSERT_EQ(idsOf(sentOf("readRaw")), QList<qint64>({ 101 }));
    answerRaw("From: bob\r\n\r\nHello.\r\n");
    // The name is made from the subject: the colon and the slash, which cannot stand in a file
    // name everywhere, turn into dashes, so "Re: a/b" gives "Re- a-b.eml".
    EXPECT_EQ(suggestedNames, QStringList({ "Re- a-b.eml" }));
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The bytes are written unchanged, line ends included.
    EXPECT_EQ(saved.readAll(), "From: bob\r\n\r\nHello.\r\n");
    EXPECT_FALSE(view->saveFailedAlert());

    // A folder that is not there: the user hears of it, with the system's reason.
    savePath = folder.filePath("missing/saved.eml");
    // Calls the last step directly with bytes in hand, as fetching the source has been covered
    // above.
    view->saveAsEml(QByteArray("x"), *session->selectedEmail());
    ASSERT_TRUE(view->saveFailedAlert());
    EXPECT_EQ(view->saveFailedAlert()->text(), "Couldn't save the message.");
    // The system's wording differs between machines, so it is only checked to be there.
    EXPECT_FALSE(view->saveFailedAlert()->informativeText().isEmpty());

    // No bytes: no chooser, no file.
    suggestedNames.clear();
    view->saveAsEml(std::nullopt, *session->selectedEmail());
    EXPECT_TRUE(suggestedNames.isEmpty());
}

// The menu's Save Message reaches the mail view of the window in front, the home window's inbox included,
// and its dialog starts where the last mail file was saved.
TEST_F(MailWindowTest, TheMenusSaveMessageReachesTheInboxOfTheWindowInFront)
{
    QTemporaryDir folder;
    // The folder last used is remembered outside the fixture, so it is cleared at both ends: here
    // against earlier tests, at the end for later ones.
    MailSaveFolder::forget();
    EXPECT_EQ(MailSaveFolder::start(), DownloadFolder::path());
    // Made with the third callback, the view is an embedded one, as in the home window, and must
    // still hear the menu.
    makeView(ClientEmailView::Pane::split, {}, [] {});
    connectFully();
    showInbox(1);
    event({ { "type", "emailDetail" }, { "id", 101 }, { "fromUsername", "bob" }, { "toUsername", "alice" },
        { "subject", "Hello" } });
    transport->forgetSent();
    savePath = folder.filePath("hello.eml");
    // The menu's command is posted to all listeners, not to this view by name, so the view has to
    // find out that its window is the one meant.
    AppEvents::shared().post(AppEvents::saveAsEml);
    ASSERT_EQ(idsOf(sentOf("readRaw")), QList<qint64>({ 101 }));
    event({ { "type", "rawSource" }, { "id", 101 } });
    transport->deliver(ScriptedTransport::frame(2, "From: bob\r\n\r\nHi.\r\n"));
    EXPECT_TRUE(QFile::exists(savePath));
    // The folder is remembered once a file has been written there, and it replaces the download
    // folder as the starting place for attachments as well.
    EXPECT_EQ(MailSaveFolder::start(), QFileInfo(savePath).absolutePath());
    EXPECT_EQ(MailSaveFolder::suggestedPath("a.pdf"), QDir(folder.path()).filePath("a.pdf"));
    MailSaveFolder::forget();
}

TEST_F(MailWindowTest, AccessRefusalHidesTheSendFailureAndAnyDismissalClearsBoth)
{
    makeView();
    connectFully();
    // The refusal is a failed send as well, so two alerts would be due; only the one about access
    // may show.
    event({ { "type", "emailSent" }, { "success", false }, { "error", "No internet mail" },
        { "emailAccessDenied", true }, { "canRequestAccess", true } });
    ASSERT_TRUE(view->sendAlert());
    EXPECT_EQ(view->sendAlert()->windowTitle(), "Internet Email Access");
    EXPECT_EQ(view->sendAlert()->text(), "No internet mail");
    EXPECT_EQ(buttonTexts(view->sendAlert()), QStringList({ "Cancel", "Request Access" }));
    // Asking for access closes the alert and clears both the error and the refusal, so the hidden
    // failure does not appear after it.
    buttonTitled(view->sendAlert(), "Request Access")->click();
    EXPECT_FALSE(view->sendAlert());
    EXPECT_FALSE(session->lastSendError());
    EXPECT_FALSE(session->emailAccessDenied());
    EXPECT_EQ(sentTypes(), QStringList({ "requestEmailAccess" }));

    // A failure without an error text and without a refusal: the plain alert has to find words of
    // its own.
    event({ { "type", "emailSent" }, { "success", false } });
    ASSERT_TRUE(view->sendAlert());
    EXPECT_EQ(view->sendAlert()->windowTitle(), "Send Failed");
    EXPECT_EQ(view->sendAlert()->text(), session->lastSendError().value_or("Failed to send email."));
    // Closing without a button must clear the error just as a button does, or the alert would come
    // back.
    view->sendAlert()->reject(); // Escape
    EXPECT_FALSE(view->sendAlert());
    EXPECT_FALSE(session->lastSendError());
}

TEST_F(MailWindowTest, ClosingTheOwnWindowLogsTheDisconnectAnEmbeddedOneDoesNot)
{
    // The third callback marks the view as embedded: its session lives on in the home window, so
    // closing the view must not announce a disconnect.
    makeView(ClientEmailView::Pane::split, {}, [] {});
    view.reset();
    EXPECT_FALSE(logText().contains("[MailView]"));
    // Made without the callback, the view is the whole window, and closing it ends the mail
    // session.
    makeView();
    view.reset();
    EXPECT_TRUE(
        logText().contains(QString::fromUtf8("[MailView] onDisappear fired \xE2\x80\x94 disconnecting")));
}

// Import drew as a solid black folder beside outlined neighbours (a full-colour theme icon flattened to one
// colour): each of them is an outline in the toolbar's text colour, in a light and a dark palette.
TEST_F(MailWindowTest, ImportAndItsNeighboursAreOutlinesInTheTextColour)
{
    // The desktop's icon for it is a full-colour folder (Adwaita's legacy one), a silhouette once tinted, and
    // without a theme it was a letter: the drawing is ours.
    EXPECT_TRUE(hasBundledSymbol(QStringLiteral("square.and.arrow.down")));
    // The palette belongs to the whole application, so it is put back at the end for the tests
    // that follow.
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    for (const QPalette& palette : { before, dark }) {
        QApplication::setPalette(palette);
        // A new window for each palette, so this covers only icons drawn at opening, not a change
        // while open.
        makeView();
        const QColor text = view->toolBar()->palette().color(QPalette::WindowText);
        for (QAction* action : { view->sheets().importAction(), view->sheets().advancedSearchAction() }) {
            SCOPED_TRACE(action->text().toStdString() + (palette == dark ? " dark" : " light"));
            const ToolbarIconInk drawn = toolbarIconInk(action->icon());
            // An outline covers a small part of the square, at most about 358 of 1024 pixels here,
            // while a filled shape covers far more. The lower bound, about 51 pixels, catches an
            // icon that draws nothing.
            EXPECT_LT(drawn.coverage, 0.35);
            EXPECT_GT(drawn.coverage, 0.05);
            EXPECT_EQ(drawn.ink.rgb(), text.rgb());
        }
    }
    QApplication::setPalette(before);
}

// The composer's Attach and address buttons, the list's Sort button and the settings' "Save Public Key…"
// (the same box as Import, its arrow leaving) had no drawing of ours: the theme's full-colour icons, or a
// letter in a circle.  Each is an outline of ours in the text colour.
TEST_F(MailWindowTest, AttachAddressSortAndSaveKeyAreOutlinesOfOurOwn)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    for (const char* name :
        { "paperclip", "person.badge.plus", "arrow.up.arrow.down", "square.and.arrow.up" }) {
        EXPECT_TRUE(hasBundledSymbol(QString::fromLatin1(name))) << name;
        for (const QPalette& palette : { before, dark }) {
            SCOPED_TRACE(std::string(name) + (palette == dark ? " dark" : " light"));
            // Set before the icon is made, because the icon takes its colour from the
            // application's palette.
            QApplication::setPalette(palette);
            const ToolbarIconInk drawn = toolbarIconInk(symbolIcon(QString::fromLatin1(name)));
            EXPECT_LT(drawn.coverage, 0.35);
            EXPECT_GT(drawn.coverage, 0.05);
            // Compares with the application's palette directly, as no widget is involved whose own
            // palette could differ.
            EXPECT_EQ(drawn.ink.rgb(), palette.color(QPalette::WindowText).rgb());
        }
    }
    QApplication::setPalette(before);
}

// The toolbar's icons were tinted once, when the window was made: turned dark while open, every one of them
// stayed black on the dark toolbar.  Each is drawn again in the toolbar's text colour of the moment.
TEST_F(MailWindowTest, ToolbarIconsFollowAPaletteChangeWhileTheWindowIsOpen)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    makeView();
    // Compares each icon with the toolbar's colour of the moment, so the same check serves before
    // and after every change.
    const auto expectInk = [&](const QPalette& palette, const char* when) {
        SCOPED_TRACE(when);
        const QColor text = view->toolBar()->palette().color(QPalette::WindowText);
        // Makes sure that the palette has reached the toolbar; otherwise old icons could match an
        // old text colour and pass.
        ASSERT_EQ(text.rgb(), palette.color(QPalette::WindowText).rgb());
        QStringList drawn;
        for (QAction* action : view->toolBar()->actions()) {
            // Entries without an icon, such as separators, have no colour to check.
            if (action->icon().isNull())
                continue;
            drawn << action->text();
            EXPECT_EQ(toolbarIconInk(action->icon()).ink.rgb(), text.rgb()) << action->text().toStdString();
        }
        // Guards the loop: if the toolbar were empty or its icons null, no comparison would run
        // and the test would pass without checking anything.
        EXPECT_TRUE(drawn.contains("Reply") && drawn.contains("Compose") && drawn.contains("Import"))
            << drawn.join(", ").toStdString();
    };
    expectInk(before, "as opened");
    QApplication::setPalette(dark);
    // Lets palette events still waiting in the queue reach the widgets before the icons are read.
    QCoreApplication::processEvents();
    expectInk(dark, "the application turned dark");
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    expectInk(before, "back to light");
    // Comes last, because a palette set on the window itself takes precedence over later changes
    // to the application's.
    view->setPalette(dark);
    expectInk(dark, "the window alone turned dark");
}

// The list header's Sort and conversations buttons and its count were tinted once: turned dark while open,
// both symbols and the count stayed in the light window's grey.  Each takes the grey (the accent, for the
// conversations button while on) of the palette of the moment.
TEST_F(MailWindowTest, TheListHeaderFollowsAPaletteChangeWhileTheWindowIsOpen)
{
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    // The accent has to differ between the palettes too, as the conversations button uses it while
    // it is on.
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    makeView();
    connectFully();
    // Two of five messages, so that the header has a count to draw.
    showInbox(2, 5);
    const auto expectHeader = [&](const QPalette& palette, const char* when) {
        SCOPED_TRACE(when);
        // Checks first that the view really has the palette under test, so a failure below points
        // to the header and not to the way the palette was set.
        ASSERT_EQ(view->palette().color(QPalette::Window).rgb(), palette.color(QPalette::Window).rgb());
        const QColor grey = namedColor(NamedColor::secondary, palette);
        EXPECT_EQ(view->countLabel()->palette().color(QPalette::WindowText).rgb(), grey.rgb());
        EXPECT_EQ(view->countLabel()->palette().color(QPalette::Window).rgb(),
            palette.color(QPalette::Window).rgb());
        EXPECT_EQ(toolbarIconInk(view->sortButton()->icon()).ink.rgb(), grey.rgb());
        // The expected colour is chosen at each call from the session's state, so the same check
        // works with conversations on and off.
        const QColor conversations = session->isThreaded() ? palette.color(QPalette::Highlight) : grey;
        EXPECT_EQ(toolbarIconInk(view->threadedButton()->icon()).ink.rgb(), conversations.rgb());
    };
    expectHeader(before, "as opened");
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    expectHeader(dark, "the application turned dark");
    // Turned on while dark, so the changes that follow also cover the accent and the other symbol
    // of the button.
    view->threadedButton()->click();
    ASSERT_TRUE(session->isThreaded());
    // Without a drawing of ours the "on" symbol was the theme's status dot, or a letter's disc: a blob.
    EXPECT_TRUE(hasBundledSymbol(QStringLiteral("bubble.left.and.bubble.right.fill")));
    expectHeader(dark, "conversations on");
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    expectHeader(before, "back to light");
    // Only the window's palette changes here while the application's stays light, so colours read
    // from the application would show up as wrong.
    view->setPalette(dark);
    expectHeader(dark, "the window alone turned dark");
}
