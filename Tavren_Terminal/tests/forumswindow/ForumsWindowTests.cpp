#include "ForumsSessionFixture.h"

#include "forums/ThreadItemModel.h"
#include "forums/ui/ClientForumsView.h"
#include "forums/ui/ForumThreadListPane.h"
#include "forums/ui/ForumThreadPane.h"
#include "forums/ui/ForumTreeView.h"
#include "forums/ui/ForumsConnectionBanner.h"
#include "forums/ui/ForumsEmptyState.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

namespace tavren::test {
namespace {

class ForumsWindowTest : public ForumsSessionTest {
protected:
    void openWindow(ForumsPane pane = ForumsPane::split())
    {
        window = std::make_unique<ClientForumsView>(*session, pane);
        window->resize(900, 600);
        window->show();
        QCoreApplication::processEvents();
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    std::unique_ptr<ClientForumsView> window;
};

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
    EXPECT_EQ(qobject_cast<QLabel*>(window->tree()->badgeOf("f1"))->text(), "3");
    EXPECT_EQ(window->tree()->badgeOf("f2"), nullptr);
    EXPECT_EQ(
        window->tree()->forumItem("f2")->data(0, Qt::AccessibleDescriptionRole).toString(), "Read only");
    EXPECT_EQ(window->tree()->forumItem("f1")->data(0, Qt::AccessibleDescriptionRole).toString(), "");
    EXPECT_TRUE(window->tree()->forumItem("f1")->isSelected());
    EXPECT_EQ(window->threadList()->titleLabel()->text(), "Lobby");
    EXPECT_EQ(window->threadList()->lines(), QStringList({ "Subject 2", "Subject 1", "Load Older Threads" }));
    QListWidget* list = window->threadList()->list();
    QWidget* row = list->itemWidget(list->item(0));
    EXPECT_EQ(row->findChild<QLabel*>("unreadCount")->text(), "2 new");
    EXPECT_EQ(row->findChild<QLabel*>("who")->text(), "carol");
    EXPECT_EQ(row->findChild<QLabel*>("replyCount")->text(), "4");
    EXPECT_EQ(list->itemWidget(list->item(1))->findChild<QLabel*>("unreadDot"), nullptr);
}

TEST_F(ForumsWindowTest, ChoosingAThreadShowsItAndClearingTheSelectionBringsBackThePlaceholder)
{
    connectWithThreads(QJsonArray { messageJson("2"), messageJson("1") });
    openWindow();
    transport->forgetSent();
    QListWidget* list = window->threadList()->list();
    list->setCurrentRow(1);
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

    list->clearSelection();
    settle();
    EXPECT_EQ(session->openThreadRootId(), std::nullopt);
    EXPECT_TRUE(window->placeholder()->isVisible());
}

TEST_F(ForumsWindowTest, AServerErrorIsAnAlertThatClearsTheErrorWhenClosed)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    openWindow();
    event({ { "type", "error" }, { "message", "Forum is closed" } });
    settle();
    auto* alert = qobject_cast<QMessageBox*>(window->openDialog());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Server Error");
    EXPECT_EQ(alert->text(), "Forum is closed");
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    alert->button(QMessageBox::Ok)->click();
    settle();
    EXPECT_EQ(session->lastError(), std::nullopt);
    EXPECT_EQ(window->openDialog(), nullptr);
}

TEST_F(ForumsWindowTest, TheDeleteConfirmationSendsOneDeleteOnlyWhenConfirmed)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    openWindow();
    const std::optional<ForumMessage> message
        = ForumMessage::fromJson(messageJson("7", "f1", "1"), clock.now());
    for (bool confirm : { false, true }) {
        transport->forgetSent();
        window->model().setDeleteTarget(message);
        settle();
        auto* question = qobject_cast<QMessageBox*>(window->openDialog());
        ASSERT_NE(question, nullptr);
        EXPECT_EQ(question->windowTitle(), "Delete this message?");
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : question->buttons())
            if ((question->buttonRole(button) == QMessageBox::DestructiveRole) == confirm)
                chosen = button;
        ASSERT_NE(chosen, nullptr);
        chosen->click();
        settle();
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
    EXPECT_TRUE(window->tree()->selectedItems().isEmpty());
}

} // namespace
} // namespace tavren::test
