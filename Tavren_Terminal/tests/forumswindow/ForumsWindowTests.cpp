/*
 * Drives the whole forums window against a scripted server: tests feed events into a real session
 * through the fixture's transport, let the event loop turn, and read the result back from the
 * widgets. Traffic runs the other way too, as a selection or a confirmed delete must show up in
 * sent(). Tests may connect before or after openWindow(), which decides whether they see the
 * connecting state. Either way settle() has to come between an event and the checks on what it
 * changed on screen.
 */
#include "ForumsSessionFixture.h"

#include "forums/ForumThreadListRows.h"
#include "forums/ThreadItemModel.h"
#include "forums/ui/ClientForumsView.h"
#include "forums/ui/ForumThreadListPane.h"
#include "forums/ui/ForumThreadPane.h"
#include "forums/ui/ForumTreeView.h"
#include "forums/ui/ForumsConnectionBanner.h"
#include "forums/ui/ForumsEmptyState.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>

namespace tavren::test {
namespace {

// Adds the window to the session fixture. The session, its transport and the clock come from the
// base class, so a test can act on both ends of the connection.
class ForumsWindowTest : public ForumsSessionTest {
protected:
    // Shows the view at a fixed size and lets one round of events run, so that visibility and
    // geometry can be checked at once. It builds on whatever *session is at the time of the call.
    void openWindow(ForumsPane pane = ForumsPane::split())
    {
        window = std::make_unique<ClientForumsView>(*session, pane);
        window->resize(900, 600);
        window->show();
        QCoreApplication::processEvents();
    }
    // Runs three rounds of the event loop, so that work which one round leaves for the next, such
    // as a layout after a visibility change, is done before the checks. It doesn't wait for timers
    // that aren't due yet.
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // A member of the derived class, so on destruction it goes before the base fixture's own
    // members, the ones the view works on.
    std::unique_ptr<ClientForumsView> window;
};

// Opens the window first and connects afterwards, to check the same widgets in both states.
TEST_F(ForumsWindowTest, TheSplitWindowShowsTreeListAndPlaceholderUnderTheConnectingBanner)
{
    openWindow();
    EXPECT_EQ(window->windowTitle(), "Tavren Forums");
    ASSERT_NE(window->splitter(), nullptr);
    EXPECT_EQ(window->splitter()->count(), 3);
    EXPECT_GE(window->tree()->minimumWidth(), 180);
    EXPECT_EQ(window->tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(window->banner()->isVisible());
    EXPECT_EQ(window->banner()->textLabel()->text(), "Connecting\u2026");
    EXPECT_EQ(window->banner()->y(), ForumsConnectionBanner::topGap);
    EXPECT_TRUE(window->placeholder()->isVisible());
    EXPECT_EQ(window->placeholder()->titleLabel()->text(), "Select a thread");
    EXPECT_EQ(window->threadList()->titleLabel()->text(), "Threads");
    EXPECT_TRUE(window->threadList()->newThreadButton()->isVisible());
    EXPECT_FALSE(window->threadList()->newThreadButton()->isEnabled()); // not connected yet
    EXPECT_FALSE(window->threadList()->markAllReadButton()->isEnabled());

    // The total of 45 is far above the two threads sent, which is why a third row, the one for
    // loading older threads, is expected below them. Thread 2 alone carries unread and last-author
    // values.
    connectWithThreads(QJsonArray { messageJson("2", "f1", std::nullopt,
                                        { { "unread", 2 }, { "replyCount", 4 },
                                            { "lastAuthor", QJsonObject { { "name", "carol" } } } }),
                           messageJson("1") },
        45);
    settle();
    EXPECT_FALSE(window->banner()->isVisible());
    ASSERT_EQ(window->tree()->topLevelItemCount(), 2);
    EXPECT_EQ(window->tree()->topLevelItem(0)->text(0), "General");
    ASSERT_NE(window->tree()->badgeOf("f1"), nullptr);
    // The badge isn't summed up from the listed rows: those have 2 unread between them, and it
    // reads 3. A forum with nothing to show gets no badge widget at all, hence the null for f2.
    EXPECT_EQ(qobject_cast<QLabel*>(window->tree()->badgeOf("f1"))->text(), "3");
    EXPECT_EQ(window->tree()->badgeOf("f2"), nullptr);
    EXPECT_EQ(
        window->tree()->forumItem("f2")->data(0, Qt::AccessibleDescriptionRole).toString(), "Read only");
    EXPECT_EQ(window->tree()->forumItem("f1")->data(0, Qt::AccessibleDescriptionRole).toString(), "");
    EXPECT_TRUE(window->tree()->forumItem("f1")->isSelected());
    EXPECT_EQ(window->threadList()->titleLabel()->text(), "Lobby");
    EXPECT_EQ(window->threadList()->lines(), QStringList({ "Subject 2", "Subject 1", "Load Older Threads" }));
    ForumThreadListRows& rows = window->threadList()->rows();
    ASSERT_NE(rows.message(0), nullptr);
    // The face is worked out from the message alone: 2 unread becomes "2 new", and the name shown
    // is that of the last author. Since the rows are painted, this is where their content can be
    // checked.
    const ForumThreadRowFace face = ForumsViewModel::rowFace(*rows.message(0));
    EXPECT_EQ(face.unreadText, "2 new");
    EXPECT_EQ(face.who, "carol");
    EXPECT_EQ(face.replyCount, 4);
    EXPECT_FALSE(ForumsViewModel::rowFace(*rows.message(1)).showsUnread);
    // Only "Load Older Threads" is a widget; the thread rows are painted.
    EXPECT_EQ(window->threadList()->list()->indexWidget(rows.index(0)), nullptr);
    ASSERT_NE(window->threadList()->loadOlderButton(), nullptr);
    EXPECT_TRUE(window->threadList()->loadOlderButton()->isEnabled());
}

TEST_F(ForumsWindowTest, ChoosingAThreadShowsItAndClearingTheSelectionBringsBackThePlaceholder)
{
    connectWithThreads(QJsonArray { messageJson("2"), messageJson("1") });
    openWindow();
    // Drops what connecting and opening sent, so that the single message counted below is the
    // request for the thread.
    transport->forgetSent();
    QListView* list = window->threadList()->list();
    // Row 1 is thread 1, as the list came in the order 2, 1.
    list->setCurrentIndex(list->model()->index(1, 0));
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0], QJsonObject({ { "type", "thread" }, { "rootId", "1" } }));
    event({ { "type", "threadMessages" }, { "rootId", "1" },
        { "messages",
            QJsonArray { messageJson("1", "f1", std::nullopt, { { "body", "\x1b[1;32mGreen\x1b[0m hello" } }),
                messageJson("5", "f1", "1", { { "body", "a reply" } }) } } });
    settle();
    EXPECT_TRUE(window->threadPane()->isVisible());
    ASSERT_EQ(window->threadPane()->rows().rowCount(), 2);
    EXPECT_EQ(window->threadPane()->rows().row(1).message.body, "a reply");

    // Losing the selection closes the thread in the session as well, not just in the window.
    list->clearSelection();
    settle();
    EXPECT_EQ(session->openThreadRootId(), std::nullopt);
    EXPECT_TRUE(window->placeholder()->isVisible());
}

// The thread list's changes reach the view as the same row changes, so that a refresh while a thread is
// open keeps its selection and the view's place; the rows below the threads come and go by themselves.
TEST_F(ForumsWindowTest, ARefreshedPageChangesOnlyItsNewRowsAndKeepsTheOpenThreadSelected)
{
    connectWithThreads(QJsonArray { messageJson("2"), messageJson("1") }, 2);
    openWindow();
    QListView* list = window->threadList()->list();
    ForumThreadListRows& rows = window->threadList()->rows();
    // Checks the model's signals against its contents through every change below; in Fatal mode
    // the first inconsistency ends the test program.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    list->setCurrentIndex(rows.index(*rows.rowOf("1")));
    settle();
    ASSERT_EQ(session->openThreadRootId(), "1");
    // The spies start after the thread is open, so they count only what the refreshes do. A reset
    // would make the view drop its selection and scroll position.
    QSignalSpy reset(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&rows, &QAbstractItemModel::rowsInserted);

    event({ { "type", "threadList" }, { "forumId", "f1" },
        { "threads", QJsonArray { messageJson("3"), messageJson("2"), messageJson("1") } },
        { "totalThreads", 3 } });
    settle();
    EXPECT_EQ(reset.size(), 0);
    ASSERT_EQ(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first new row. It is compared with a lookup by id, and the
    // open thread is found the same way below, because an insertion above it shifts its row.
    EXPECT_EQ(inserted[0][1].toInt(), *rows.rowOf("3"));
    EXPECT_EQ(session->openThreadRootId(), "1") << "the open thread stays open";
    EXPECT_EQ(list->currentIndex().row(), *rows.rowOf("1"));
    // Counts the thread rows only, whatever other lines the list has.
    EXPECT_EQ(window->threadList()->lines().filter("Subject").size(), 3);

    // More threads than listed: "Load Older Threads" comes in below them, still without a reset.
    event({ { "type", "threadList" }, { "forumId", "f1" },
        { "threads", QJsonArray { messageJson("3"), messageJson("2"), messageJson("1") } },
        { "totalThreads", 9 } });
    settle();
    EXPECT_EQ(reset.size(), 0);
    EXPECT_TRUE(window->threadList()->lines().contains("Load Older Threads"));
    EXPECT_NE(window->threadList()->loadOlderButton(), nullptr);
}

// The banner has a row of its own above the panes: while it shows, it covers none of the thread list's
// buttons, and once connected its row is gone.
TEST_F(ForumsWindowTest, TheBannerTakesItsOwnRoomAboveTheButtons)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    // Each round starts connected, loses the connection and then rebuilds everything, so the
    // second layout is measured from the same state as the first.
    for (ForumsPane pane : { ForumsPane::split(), ForumsPane::threads("f1") }) {
        openWindow(pane);
        // mapTo gives the position within the window, however deeply the pane is nested.
        const int listTop = window->threadList()->mapTo(window.get(), QPoint(0, 0)).y();
        EXPECT_EQ(listTop, 0) << "no room kept while connected";
        transport->lose();
        settle();
        ASSERT_TRUE(window->banner()->isVisible());
        EXPECT_EQ(window->banner()->textLabel()->text(), "Reconnecting\u2026");
        for (QWidget* button : { static_cast<QWidget*>(window->threadList()->markAllReadButton()),
                 static_cast<QWidget*>(window->threadList()->newThreadButton()) }) {
            // The button's own geometry is relative to its parent, so it is moved into window
            // coordinates before being compared with the banner's.
            const QRect buttonArea(button->mapTo(window.get(), QPoint(0, 0)), button->size());
            EXPECT_FALSE(window->banner()->geometry().intersects(buttonArea));
        }
        EXPECT_GE(window->threadList()->mapTo(window.get(), QPoint(0, 0)).y(),
            window->banner()->geometry().bottom());
        EXPECT_EQ(window->banner()->y(), ForumsConnectionBanner::topGap);
        // The view was built on a reference to the session, so it has to go before makeSession()
        // runs.
        window.reset();
        makeSession();
        connectWithThreads(QJsonArray { messageJson("1") });
    }
}

TEST_F(ForumsWindowTest, AServerErrorIsAnAlertThatClearsTheErrorWhenClosed)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    openWindow();
    event({ { "type", "error" }, { "message", "Forum is closed" } });
    settle();
    // The alert doesn't block: event() and settle() have returned while it is still open, which
    // lets the test read it and click its button.
    auto* alert = qobject_cast<QMessageBox*>(window->openDialog());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Server Error");
    EXPECT_EQ(alert->text(), "Forum is closed");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    alert->button(QMessageBox::Ok)->click();
    settle();
    // Closing the alert is what clears the error; until then the session keeps it.
    EXPECT_EQ(session->lastError(), std::nullopt);
    EXPECT_EQ(window->openDialog(), nullptr);
}

TEST_F(ForumsWindowTest, TheDeleteConfirmationSendsOneDeleteOnlyWhenConfirmed)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    openWindow();
    // A reply to thread 1 that isn't in the list sent above: the question needs only the message
    // itself.
    const std::optional<ForumMessage> message
        = ForumMessage::fromJson(messageJson("7", "f1", "1"), clock.now());
    // Declining comes first, in the same window, so the second round also shows that a declined
    // question can be asked again.
    for (bool confirm : { false, true }) {
        transport->forgetSent();
        window->model().setDeleteTarget(message);
        settle();
        auto* question = qobject_cast<QMessageBox*>(window->openDialog());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->windowTitle(), "Delete this message?");
        QAbstractButton* chosen = nullptr;
        // With confirm true this picks the destructive button, with false one of any other role,
        // so the test doesn't depend on button texts or order.
        for (QAbstractButton* button : question->buttons())
            if ((question->buttonRole(button) == QMessageBox::DestructiveRole) == confirm)
                chosen = button;
        ASSERT_NE(chosen, nullptr);
        chosen->click();
        settle();
        // Either answer clears the target, but only the confirmed one sends anything: 0 messages
        // in the first round, 1 in the second.
        EXPECT_EQ(window->model().deleteTarget(), std::nullopt);
        EXPECT_EQ(sent().size(), confirm ? 1 : 0);
    }
}

TEST_F(ForumsWindowTest, TheHomeTreePaneShowsNoSelectionAndPushesTheChosenForum)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    openWindow(ForumsPane::forums());
    QList<ForumsPush> pushes;
    window->model().homePush = [&pushes](const ForumsPush& push) { pushes.append(push); };
    EXPECT_TRUE(window->tree()->selectedItems().isEmpty());
    window->tree()->setCurrentItem(window->tree()->forumItem("f3"));
    settle();
    ASSERT_EQ(pushes.size(), 1);
    EXPECT_EQ(pushes[0].id, "f3");
    EXPECT_EQ(session->selectedForumId(), "f3");
    // The choice lives on in the session and in the push, while the tree itself goes back to
    // showing nothing selected.
    EXPECT_TRUE(window->tree()->selectedItems().isEmpty());
}

} // namespace
} // namespace tavren::test
