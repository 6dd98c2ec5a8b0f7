// The thread pane offscreen over a scripted board, time stepped by hand: where it opens, what the cards
// offer, and the composers it leads to.

#include "ForumsSessionFixture.h"

#include "forums/ThreadItemModel.h"
#include "forums/ui/ClientForumsView.h"
#include "forums/ui/ComposerTextView.h"
#include "forums/ui/ForumEditSheet.h"
#include "forums/ui/ForumMessageCardDelegate.h"
#include "forums/ui/ForumNewThreadComposer.h"
#include "forums/ui/ForumReplyBar.h"
#include "forums/ui/ForumThreadPane.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace tavren::test {
namespace {

class ForumThreadPaneTest : public ForumsSessionTest {
protected:
    void openThreadWindow(const QJsonArray& messages)
    {
        connectWithThreads(QJsonArray { messageJson("1") });
        window = std::make_unique<ClientForumsView>(*session, ForumsPane::split());
        window->resize(900, 600);
        window->show();
        settlePane();
        window->model().chooseThread("1");
        event({ { "type", "threadMessages" }, { "rootId", "1" }, { "messages", messages } });
        settlePane();
        transport->forgetSent();
    }
    void settlePane()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    ForumThreadPane* pane() const { return window->threadPane(); }
    std::unique_ptr<ClientForumsView> window;
};

QJsonArray longThread(int count, int firstUnread)
{
    QJsonArray messages { messageJson("1", "f1", std::nullopt, { { "body", "the first post" } }) };
    for (int i = 2; i <= count; ++i)
        messages.append(messageJson(QString::number(i), "f1", "1",
            { { "body", "reply " + QString::number(i) + "\n\nwith a second paragraph" },
                { "isUnread", i >= firstUnread } }));
    return messages;
}

TEST_F(ForumThreadPaneTest, AThreadOpensWithItsFirstUnreadRowOnTop)
{
    openThreadWindow(longThread(40, 25));
    ASSERT_TRUE(pane()->isVisible());
    ASSERT_EQ(pane()->rows().rowCount(), 40);
    clock.advance(std::chrono::milliseconds(600));
    settlePane();
    ASSERT_FALSE(pane()->visibleMessageIds().isEmpty());
    EXPECT_EQ(pane()->visibleMessageIds().first(), "25");
}

TEST_F(ForumThreadPaneTest, OpeningALongThreadRendersOnlyTheRowsAroundTheScreen)
{
    openThreadWindow(longThread(300, 150));
    clock.advance(std::chrono::milliseconds(600));
    settlePane();
    ASSERT_EQ(pane()->rows().rowCount(), 300);
    EXPECT_EQ(pane()->visibleMessageIds().value(0), "150");
    const int shown = int(pane()->visibleMessageIds().size());
    EXPECT_GT(pane()->cards().bodyRenders(), 0);
    EXPECT_LE(pane()->cards().bodyRenders(), 3 * (shown + 1)) << shown << " rows shown";
}

TEST_F(ForumThreadPaneTest, AReplyFromTheBarAnswersTheChosenCardAndEmptiesTheComposer)
{
    openThreadWindow(longThread(3, 99));
    ForumReplyBar* bar = pane()->replyBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->replyingLine()->isVisible());
    EXPECT_EQ(bar->editor()->placeholderText(), "Reply to this thread\u2026");
    EXPECT_FALSE(bar->sendButton()->isEnabled());

    pane()->reply(2); // the card of message 3
    settlePane();
    EXPECT_TRUE(bar->replyingLine()->isVisible());
    EXPECT_EQ(bar->replyingQuote()->text(), "\u201Creply 3  with a second paragraph\u201D");
    EXPECT_EQ(bar->editor()->placeholderText(), "Reply to bob\u2026");
    QTest::keyClicks(bar->editor(), "thanks");
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    QTest::keyClick(bar->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].value("parentId").toString(), "3");
    EXPECT_EQ(sent()[0].value("body").toString(), "thanks");
    settlePane();
    EXPECT_EQ(bar->editor()->toPlainText(), "");
    EXPECT_FALSE(bar->replyingLine()->isVisible());
}

TEST_F(ForumThreadPaneTest, AReplyInsertsOneRowAndRendersOneBody)
{
    openThreadWindow(longThread(5, 99));
    settlePane();
    const int before = pane()->cards().bodyRenders();
    int inserted = 0;
    QObject::connect(&pane()->rows(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    int resets = 0;
    QObject::connect(&pane()->rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    event({ { "type", "newMessage" }, { "rootId", "1" },
        { "message", messageJson("6", "f1", "2", { { "body", "\x1b[1;32mnew\x1b[0m" } }) } });
    settlePane();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(pane()->rows().rowOf("6"), 2); // under 2, before 3
    EXPECT_EQ(pane()->cards().bodyRenders(), before + 1);
}

TEST_F(ForumThreadPaneTest, AReadOnlyForumShowsTheNoticeInsteadOfTheReplyBar)
{
    connectWithThreads(QJsonArray { messageJson("1", "f2") });
    window = std::make_unique<ClientForumsView>(*session, ForumsPane::split());
    window->resize(900, 600);
    window->show();
    session->selectForum("f2");
    window->model().chooseThread("1");
    event({ { "type", "threadMessages" }, { "rootId", "1" },
        { "messages", QJsonArray { messageJson("1", "f2") } } });
    settlePane();
    EXPECT_TRUE(pane()->readOnly()->isVisible());
    EXPECT_TRUE(pane()->readOnly()->text().endsWith("Read only"));
    EXPECT_FALSE(pane()->replyBar()->isVisible());
}

TEST_F(ForumThreadPaneTest, TheEditSheetSaysWhenSavingWouldDropCodes)
{
    openThreadWindow(
        { messageJson("1", "f1", std::nullopt, { { "body", "\x1b[44mblue\x1b[0m" }, { "isOwn", true } }) });
    window->model().perform(ForumMessageMenuItem::Action::edit, session->threadMessages().first());
    settlePane();
    auto* sheet = qobject_cast<ForumEditSheet*>(window->openDialog());
    ASSERT_NE(sheet, nullptr);
    EXPECT_GE(sheet->minimumWidth(), 480);
    EXPECT_GE(sheet->minimumHeight(), 300);
    EXPECT_FALSE(sheet->lossNote()->isHidden());
    EXPECT_EQ(sheet->lossNote()->text(), "Saving a change keeps only the 16 text colours of this post.");
    EXPECT_EQ(sheet->editor()->toPlainText(), "blue");
    sheet->saveButton()->click();
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].value("body").toString(), "\x1b[44mblue\x1b[0m");
    settlePane();
    EXPECT_EQ(window->model().editTarget(), std::nullopt);
}

TEST_F(ForumThreadPaneTest, NewThreadShowsTheComposerWhichEscapeCancels)
{
    openThreadWindow(longThread(2, 99));
    window->model().startNewThread();
    settlePane();
    ForumNewThreadComposer* composer = window->newThreadComposer();
    ASSERT_TRUE(composer->isVisible());
    EXPECT_EQ(composer->title()->text(), "New Thread in Lobby");
    EXPECT_FALSE(composer->postButton()->isEnabled());
    QTest::keyClicks(composer->subject(), "  Hello ");
    QTest::keyClick(composer->subject(), Qt::Key_Return);
    EXPECT_TRUE(composer->body()->hasFocus());
    QTest::keyClicks(composer->body(), "body");
    EXPECT_TRUE(composer->postButton()->isEnabled());
    QTest::keyClick(composer->body(), Qt::Key_Escape);
    settlePane();
    EXPECT_FALSE(window->model().isComposingNewThread());
    EXPECT_TRUE(pane()->isVisible());
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ForumThreadPaneTest, DateTipsTellTheAgeWithAgoOnlyForCounts)
{
    const QDateTime now = clock.now();
    EXPECT_EQ(ForumMessageCardDelegate::dateTip(now.addSecs(-30), now), "now");
    EXPECT_EQ(ForumMessageCardDelegate::dateTip(now.addSecs(-300), now), "5m ago");
    EXPECT_FALSE(ForumMessageCardDelegate::dateTip(now.addDays(-10), now).endsWith("ago"));
}

} // namespace
} // namespace tavren::test

namespace tavren::test {
namespace {

TEST_F(ForumThreadPaneTest, WithoutAThreadPaneTheNewThreadComposerIsASheet)
{
    connectWithThreads(QJsonArray { messageJson("1") });
    window = std::make_unique<ClientForumsView>(*session, ForumsPane::threads("f1"));
    window->resize(600, 500);
    window->show();
    settlePane();
    window->model().startNewThread();
    settlePane();
    QWidget* sheet = window->openDialog();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "newThreadSheet");
    auto* composer = sheet->findChild<ForumNewThreadComposer*>();
    ASSERT_NE(composer, nullptr);
    composer->cancelButton()->click();
    settlePane();
    EXPECT_FALSE(window->model().isComposingNewThread());
    EXPECT_EQ(window->openDialog(), nullptr);
}

} // namespace
} // namespace tavren::test
