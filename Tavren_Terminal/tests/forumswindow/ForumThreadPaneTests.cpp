// The thread pane offscreen over a scripted board, time stepped by hand: where it opens, what the cards
// offer, and the composers it leads to.

#include "ForumsSessionFixture.h"

#include "forums/ThreadItemModel.h"
#include "forums/ui/ClientForumsView.h"
#include "forums/ui/ComposerTextView.h"
#include "forums/ui/ForumBodyView.h"
#include "forums/ui/ForumEditSheet.h"
#include "forums/ui/ForumMessageCardDelegate.h"
#include "forums/ui/ForumNewThreadComposer.h"
#include "forums/ui/ForumReplyBar.h"
#include "forums/ui/ForumThreadListView.h"
#include "forums/ui/ForumThreadPane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QVariantAnimation>

namespace tavren::test {
namespace {

// Runs a real forums window against events from a scripted board and checks what its widgets, row
// model and sent messages then show. openThreadWindow connects, chooses thread 1, delivers its
// posts and clears the sent log, so a test finds there what it caused itself. Time stands still
// until a test advances the clock; settlePane must follow an advance or an event before results
// are read. The mouse tests turn text positions into viewport points and send the events straight
// to the body views.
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
        // Requests made while connecting and opening are dropped here; tests that expect exactly
        // one sent message depend on it.
        transport->forgetSent();
    }
    void settlePane()
    {
        // Handling one event can queue others, such as a layout after an insertion, so a single
        // pass could leave work undone.
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    ForumThreadPane* pane() const { return window->threadPane(); }
    // As a member of the derived fixture it is destroyed before the inherited session it refers
    // to.
    std::unique_ptr<ClientForumsView> window;
};

// Builds a flat thread in which posts 2 to `count` answer post 1, so post n stands in row n - 1.
// Replies numbered `firstUnread` and up are unread; a value above `count`, such as 99 for 40
// posts, leaves every reply read. The blank line in the replies gives them two paragraphs.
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
    // The opening scroll depends on the stepped clock, so the top row is read only after this
    // advance.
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
    // The list's value(0) gives an empty string when nothing is visible, which fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(pane()->visibleMessageIds().value(0), "150");
    const int shown = int(pane()->visibleMessageIds().size());
    EXPECT_GT(pane()->cards().bodyRenders(), 0);
    // The bound follows the screen, not the thread: with 5 rows shown at most 18 bodies may be
    // rendered out of 300. The check above for more than zero keeps an idle counter from passing.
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
    // The quote is put on one line with each line break turned into a space, so the blank line
    // between the paragraphs leaves two spaces.
    EXPECT_EQ(bar->replyingQuote()->text(), "\u201Creply 3  with a second paragraph\u201D");
    EXPECT_EQ(bar->editor()->placeholderText(), "Reply to bob\u2026");
    QTest::keyClicks(bar->editor(), "thanks");
    EXPECT_TRUE(bar->sendButton()->isEnabled());
    QTest::keyClick(bar->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(sent().size(), 1);
    // The parent is the chosen card's post 3, not the thread's root, 1.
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
    // Both counters are connected after the thread has loaded, so they see just the new reply. A
    // reset would mean the rows were rebuilt, though the final row order could look the same.
    QObject::connect(&pane()->rows(), &QAbstractItemModel::rowsInserted, [&] { ++inserted; });
    int resets = 0;
    QObject::connect(&pane()->rows(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    event({ { "type", "newMessage" }, { "rootId", "1" },
        { "message", messageJson("6", "f1", "2", { { "body", "\x1b[1;32mnew\x1b[0m" } }) } });
    settlePane();
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(pane()->rows().rowOf("6"), 2); // under 2, before 3
    // One more render is the new post's own; the five already there must not be rendered again.
    EXPECT_EQ(pane()->cards().bodyRenders(), before + 1);
}

TEST_F(ForumThreadPaneTest, AReadOnlyForumShowsTheNoticeInsteadOfTheReplyBar)
{
    connectWithThreads(QJsonArray { messageJson("1", "f2") });
    window = std::make_unique<ClientForumsView>(*session, ForumsPane::split());
    window->resize(900, 600);
    window->show();
    // The setup is written out because this forum has to be selected before the thread is chosen,
    // a step openThreadWindow does not have.
    session->selectForum("f2");
    window->model().chooseThread("1");
    event({ { "type", "threadMessages" }, { "rootId", "1" },
        { "messages", QJsonArray { messageJson("1", "f2") } } });
    settlePane();
    EXPECT_TRUE(pane()->readOnly()->isVisible());
    EXPECT_TRUE(pane()->readOnly()->text().endsWith("Read only"));
    EXPECT_FALSE(pane()->replyBar()->isVisible());
    // The card keeps its reply button in a read-only forum, but disabled, so it must exist before
    // its state can be asked.
    ASSERT_NE(pane()->list()->replyButton(0), nullptr);
    EXPECT_FALSE(pane()->list()->replyButton(0)->isEnabled());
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
    // isHidden() tells whether the note itself was hidden, whatever the state of the windows
    // around it.
    EXPECT_FALSE(sheet->lossNote()->isHidden());
    EXPECT_EQ(sheet->lossNote()->text(), "Saving a change keeps only the 16 text colours of this post.");
    EXPECT_EQ(sheet->editor()->toPlainText(), "blue");
    // Saved without an edit, the post goes back with its background code 44 intact: the loss the
    // note speaks of comes with a change, not with opening the sheet.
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
    // Return in the subject line moves on to the body and posts nothing; the post button becomes
    // enabled once both fields have text.
    QTest::keyClick(composer->subject(), Qt::Key_Return);
    EXPECT_TRUE(composer->body()->hasFocus());
    QTest::keyClicks(composer->body(), "body");
    EXPECT_TRUE(composer->postButton()->isEnabled());
    QTest::keyClick(composer->body(), Qt::Key_Escape);
    settlePane();
    EXPECT_FALSE(window->model().isComposingNewThread());
    EXPECT_TRUE(pane()->isVisible());
    // Escape discards a draft that was ready to post, so nothing may have gone to the board.
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ForumThreadPaneTest, DateTipsTellTheAgeWithAgoOnlyForCounts)
{
    // The present is passed in, so the results do not hang on the real time: 30 seconds is "now",
    // 300 seconds is five minutes and takes "ago", and ten days back is told without it.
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
    // This window has a thread list and no thread pane, so the composer has no place inside it and
    // comes as a dialog.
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
    // Cancelling has to end two things together: the model's composing state and the open dialog.
    composer->cancelButton()->click();
    settlePane();
    EXPECT_FALSE(window->model().isComposingNewThread());
    EXPECT_EQ(window->openDialog(), nullptr);
}

} // namespace
} // namespace tavren::test

namespace tavren::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Qt keeps apart the button that caused an event and the buttons held once it has happened. A
// press therefore passes left for both, a move no button but left held, and a release left with
// none held. The event is handled before this returns, so it can live on the stack.
void sendBodyMouse(
    QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// Where the text position `at` of a shown body is, in its viewport.
QPoint bodyPoint(ForumBodyView* body, int at, int dx = 0)
{
    // cursorRect gives the caret's place in viewport coordinates. Since it lies between two
    // characters, `dx` moves the point a little to the right, onto the character behind the
    // position.
    QTextCursor cursor(body->document());
    cursor.setPosition(at);
    const QRect rect = body->cursorRect(cursor);
    return QPoint(rect.left() + dx, rect.center().y());
}

// Sends a press, a move to the midpoint, a move to the end and a release, so the view sees a drag
// under way before it reaches its end. The events go to the viewport, where a scrolling text view
// takes its mouse input.
void dragAcross(ForumBodyView* body, const QPoint& from, const QPoint& to)
{
    QWidget* area = body->viewport();
    sendBodyMouse(area, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    sendBodyMouse(area, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    sendBodyMouse(area, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    sendBodyMouse(area, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The popup menu now open, closed on the way out; its item titles.
QStringList takeOpenMenu()
{
    QStringList titles;
    // With no popup open the cast gives null and the list stays empty, which callers read as "no
    // menu came up". The titles are copied before closing, so the menu need not outlive it.
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                titles.append(action->text());
        menu->close();
        QCoreApplication::processEvents();
    }
    return titles;
}

TEST_F(ForumThreadPaneTest, DraggingOverABodySelectsItsTextAndCopyTakesIt)
{
    openThreadWindow({ messageJson("1", "f1", std::nullopt, { { "body", "alpha beta gamma" } }),
        messageJson("2", "f1", "1", { { "body", "\x1b[1;31mred\x1b[0m and \x1b[44mblue\x1b[0m" } }) });
    struct Case {
        int row;
        QString text;
    };
    for (const Case& c : { Case { 0, u"alpha beta gamma"_s }, Case { 1, u"red and blue"_s } }) {
        ForumBodyView* body = pane()->list()->bodyView(c.row);
        ASSERT_NE(body, nullptr) << c.row;
        ASSERT_TRUE(body->isVisible());
        EXPECT_EQ(body->shownText(), c.text);
        const int end = int(c.text.size());
        // The drag ends 20 pixels right of the last character, so that character is included in
        // the selection.
        dragAcross(body, bodyPoint(body, 0, 1), bodyPoint(body, end, 20));
        EXPECT_EQ(body->textCursor().selectedText(), c.text) << c.row;
        // Cleared before copying; a copy that did nothing would otherwise leave older clipboard
        // text to be compared.
        QApplication::clipboard()->clear();
        QTest::keyClick(body, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), c.text) << c.row;
    }

    // A part of a word to a part of another, once a click has ended the selection.
    ForumBodyView* body = pane()->list()->bodyView(0);
    QTest::mouseClick(body->viewport(), Qt::LeftButton, {}, bodyPoint(body, 0, 1));
    EXPECT_FALSE(body->textCursor().hasSelection());
    // In "alpha beta gamma" position 2 is before the "p" and position 8 before the "t" of "beta",
    // which gives "pha be".
    dragAcross(body, bodyPoint(body, 2, 1), bodyPoint(body, 8, 1));
    EXPECT_EQ(body->textCursor().selectedText(), u"pha be"_s);
}

TEST_F(ForumThreadPaneTest, OnlyRowsOnScreenCarryLiveWidgetsWhileAThreadScrolls)
{
    openThreadWindow(longThread(300, 1));
    clock.advance(std::chrono::milliseconds(600));
    settlePane();
    ForumThreadListView* list = pane()->list();
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const QRect screen = list->viewport()->rect();
    int mostOnScreen = 0;
    // The step limit keeps a bar that stops moving from looping for ever; the check after the loop
    // that the bar reached its maximum then fails.
    for (int step = 0; bar->value() < bar->maximum() && step < 400; ++step) {
        bar->setValue(bar->value() + bar->pageStep());
        settlePane();
        int onScreen = 0;
        for (int row = 0; row < pane()->rows().rowCount(); ++row) {
            // A row counts as on screen when even one pixel of it crosses the viewport, so rows
            // cut at the top or bottom need their widgets too.
            const bool shown = list->visualRect(pane()->rows().index(row)).intersects(screen);
            onScreen += shown ? 1 : 0;
            ForumBodyView* body = list->bodyView(row);
            // Checked in both directions: a row on screen has a body view, and a row off screen
            // has none.
            ASSERT_EQ(body != nullptr, shown) << "row " << row << " at step " << step;
            if (shown && row > 0) {
                const QString id = pane()->rows().row(row).message.id;
                // Row 0 is left out because the first post has a different text. The line break
                // after the number matters: without it "reply 3" would also match the text of post
                // 30.
                ASSERT_TRUE(body->shownText().startsWith(u"reply "_s + id + u"\n"_s))
                    << body->shownText().toStdString();
            }
        }
        mostOnScreen = std::max(mostOnScreen, onScreen);
        const QList<ForumBodyView*> shownBodies = list->viewport()->findChildren<ForumBodyView*>();
        // Hidden views waiting to be used again may exist among the children, so the visible ones
        // are counted and must equal the rows on screen.
        const auto visible = std::count_if(
            shownBodies.begin(), shownBodies.end(), [](ForumBodyView* view) { return view->isVisible(); });
        EXPECT_EQ(visible, onScreen) << "step " << step;
        EXPECT_EQ(list->liveRows(), onScreen) << "step " << step;
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    // And back up a third of a page at a time: the widgets taken again show the rows they are over.
    for (int step = 0; bar->value() > 0 && step < 1200; ++step) {
        // Moving by a third of a page leaves part of the rows in place while others enter, so
        // widgets are handed over beside ones still in use.
        bar->setValue(bar->value() - bar->pageStep() / 3);
        settlePane();
        for (int row = 0; row < pane()->rows().rowCount(); ++row) {
            const bool shown = list->visualRect(pane()->rows().index(row)).intersects(screen);
            ForumBodyView* body = list->bodyView(row);
            ASSERT_EQ(body != nullptr, shown) << "row " << row << " going up, step " << step;
            if (shown && row > 0) {
                // Both rectangles are in viewport coordinates. A reused widget with the right text
                // but left at its former place would fail here.
                ASSERT_TRUE(list->visualRect(pane()->rows().index(row)).contains(body->geometry()))
                    << "row " << row << " going up, step " << step;
                ASSERT_TRUE(
                    body->shownText().startsWith(u"reply "_s + pane()->rows().row(row).message.id + u"\n"_s));
            }
        }
    }
    EXPECT_EQ(bar->value(), 0);
    EXPECT_GT(mostOnScreen, 0);
    // One set is allowed beyond the highest number of rows seen on the way down: with 6 rows on
    // screen that is 7 sets, though 300 rows have passed.
    EXPECT_LE(list->widgetSets(), mostOnScreen + 1) << "widgets are reused, not made per row";
    EXPECT_LE(int(list->viewport()->findChildren<ForumBodyView*>().size()), mostOnScreen + 1);
}

TEST_F(ForumThreadPaneTest, ABodysLinksOpenOnlyWhenAllowedAndNotAtTheEndOfADrag)
{
    const QString text = u"see https://example.org/a and file:///etc/passwd here"_s;
    openThreadWindow({ messageJson("1", "f1", std::nullopt, { { "body", text } }) });
    QList<QUrl> opened;
    // Addresses are collected in a list instead of being opened, so the test can count them and
    // nothing outside it starts.
    pane()->setLinkOpener([&](const QUrl& url) { opened.append(url); });
    ForumBodyView* body = pane()->list()->bodyView(0);
    ASSERT_NE(body, nullptr);
    QWidget* area = body->viewport();
    // The search words lie inside the addresses: "example" starts at 12, within the address that
    // begins at 4, and "etc" at 38, within the one from 30. A click there hits the middle of the
    // address, not its edge.
    const int web = int(text.indexOf(u"example"_s));
    const int file = int(text.indexOf(u"etc"_s));

    QTest::mouseClick(area, Qt::LeftButton, {}, bodyPoint(body, file, 2));
    EXPECT_TRUE(opened.isEmpty()) << "a file: address is no link";

    // The button is released over the web link, so a release alone must not count as a click on
    // it.
    dragAcross(body, bodyPoint(body, 0, 1), bodyPoint(body, web, 2));
    EXPECT_FALSE(body->textCursor().selectedText().isEmpty());
    EXPECT_TRUE(opened.isEmpty()) << "a drag ending on a link selects, it opens nothing";

    QTest::mouseClick(area, Qt::LeftButton, {}, bodyPoint(body, web, 2));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl(u"https://example.org/a"_s));

    // A link the renderer would never make is refused at the click all the same.
    QTextDocument planted;
    QTextCursor cursor(&planted);
    QTextCharFormat anchor;
    anchor.setAnchor(true);
    anchor.setAnchorHref(u"file:///bin/sh"_s);
    cursor.insertText(u"run me"_s, anchor);
    // Puts a hand-built document with a file: anchor into the view, going round the step that
    // would leave such a link out. The click handler must therefore check the address itself.
    body->showBody(planted, false);
    // Drops the web address opened before, so the list shows what this last click does.
    opened.clear();
    QTest::mouseClick(area, Qt::LeftButton, {}, bodyPoint(body, 2));
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ForumThreadPaneTest, TheMessageMenuComesFromTheHeaderAndTheMenuButtonOnly)
{
    openThreadWindow({ messageJson("1", "f1", std::nullopt, { { "body", "a body of a few words" } }) });
    ForumThreadListView* list = pane()->list();
    const QRect row = list->visualRect(pane()->rows().index(0));
    ForumBodyView* body = list->bodyView(0);
    ASSERT_NE(body, nullptr);
    // Sends the context menu event straight to the widget, with the global point a menu is placed
    // by, and then lets a menu that was opened come up.
    const auto rightClick = [&](QWidget* target, const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };

    const int headerY = row.top() + 5 + 10;
    // Confirms that the point 15 pixels below the row's top really is in the header; the
    // right-click after it would otherwise prove nothing.
    ASSERT_EQ(list->headerRowAt(QPoint(row.left() + 40, headerY)), 0);
    rightClick(list->viewport(), QPoint(row.left() + 40, headerY));
    EXPECT_TRUE(takeOpenMenu().contains(u"Reply to This Message"_s));

    // Below the header: the body's own text menu, or nothing on the card's edge and the padding.
    rightClick(body->viewport(), QPoint(5, 5));
    // The body may open a text menu here, so the check is for the missing message entry, not for
    // an empty list. Taking the menu also closes it before the next click.
    EXPECT_FALSE(takeOpenMenu().contains(u"Reply to This Message"_s));
    // Three places outside the header: just under the body, at header height but 4 pixels from the
    // row's left edge, and at the bottom of the row.
    for (const QPoint& at : { QPoint(row.left() + 40, body->geometry().bottom() + 6),
             QPoint(row.left() + 4, headerY), QPoint(row.left() + 40, row.bottom() - 1) }) {
        EXPECT_EQ(list->headerRowAt(at), -1) << at.x() << "," << at.y();
        rightClick(list->viewport(), at);
        EXPECT_TRUE(takeOpenMenu().isEmpty()) << at.x() << "," << at.y();
    }

    QToolButton* menuButton = list->menuButton(0);
    ASSERT_NE(menuButton, nullptr);
    EXPECT_TRUE(menuButton->isVisible());
    menuButton->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(takeOpenMenu().contains(u"Reply to This Message"_s));
}

// The animation of the scroll to a reply, run to its end at once.
void finishCentring(ForumThreadPane* pane)
{
    // These animations run on Qt's own timer, which the stepped clock does not move. Setting the
    // time to the full duration applies the end value at once; animations that are not running are
    // left alone.
    for (QVariantAnimation* animation : pane->findChildren<QVariantAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(animation->duration());
    QCoreApplication::processEvents();
}

TEST_F(ForumThreadPaneTest, ARowThatChangesHeightMovesTheRowsBelowItAndNotTheTopRow)
{
    openThreadWindow(longThread(60, 99));
    clock.advance(std::chrono::milliseconds(600));
    settlePane();
    ForumThreadListView* list = pane()->list();
    // Asks the list anew at each call, in viewport coordinates, so a result holds just for the
    // scroll position and heights of that moment.
    const auto rectOf = [&](int row) { return list->visualRect(pane()->rows().index(row)); };
    // Sends an edit for whichever post is in the row now. It names post 1 as the parent, so it
    // suits the replies and not row 0.
    const auto edit = [&](int row, const QString& body) {
        const QString id = pane()->rows().row(row).message.id;
        event({ { "type", "edited" }, { "message", messageJson(id, "f1", "1", { { "body", body } }) } });
        settlePane();
    };
    const QString longer = u"reply grown\n\nline\nline\nline\nline\nline\nline"_s;

    // On screen, below the top row: the rows after it move down by what it grew.
    ASSERT_EQ(pane()->visibleMessageIds().value(0), "1");
    // The three rectangles are taken before the edit, since they are what the later places are
    // measured against.
    const QRect top = rectOf(0);
    const QRect edited = rectOf(1);
    const QRect below = rectOf(2);
    edit(1, longer);
    const int grown = rectOf(1).height() - edited.height();
    EXPECT_GT(grown, 0);
    EXPECT_EQ(rectOf(0), top);
    EXPECT_EQ(rectOf(1).top(), edited.top());
    // If row 1 grows by 90 pixels, row 2 must start exactly 90 lower, while the tops of rows 0 and
    // 1 stay where they were.
    EXPECT_EQ(rectOf(2).top(), below.top() + grown);
    ASSERT_NE(list->bodyView(1), nullptr);
    EXPECT_TRUE(list->bodyView(1)->shownText().startsWith(u"reply grown"_s));

    // Above the screen: the top row stays where it is on screen.
    list->scrollTo(pane()->rows().index(30), QAbstractItemView::PositionAtTop);
    settlePane();
    const QRect shownTop = rectOf(30);
    EXPECT_EQ(shownTop.top(), 0);
    edit(20, longer);
    // The content above has grown, so an unchanged place on screen means that the scroll position
    // moved by the same amount.
    EXPECT_EQ(rectOf(30), shownTop);
    EXPECT_EQ(pane()->visibleMessageIds().value(0), pane()->rows().row(30).message.id);
}

TEST_F(ForumThreadPaneTest, AReplyFarDownIsCentredAndALaterOneRendersOnlyItsBody)
{
    openThreadWindow(longThread(300, 1));
    clock.advance(std::chrono::seconds(5));
    settlePane();
    ForumThreadListView* list = pane()->list();
    // Adds a reply to post 150, far from where the thread opens. The first settling lets the
    // scroll start, finishCentring takes it to its end, and the second settling places the widgets
    // there.
    const auto reply = [&](const QString& id) {
        event({ { "type", "newMessage" }, { "rootId", "1" },
            { "message", messageJson(id, "f1", "150", { { "body", "the reply " + id } }) } });
        settlePane();
        finishCentring(pane());
        settlePane();
    };
    // Gives the distance between the row's centre and the viewport's centre, 0 when exactly
    // centred. The callers allow 1 pixel for rounding. The row must exist, as the result of rowOf
    // is used unchecked.
    const auto centreOffset = [&](const QString& id) {
        const QRect row = list->visualRect(pane()->rows().index(*pane()->rows().rowOf(id)));
        return row.center().y() - list->viewport()->rect().center().y();
    };
    reply("301");
    EXPECT_LE(std::abs(centreOffset("301")), 1);
    ASSERT_NE(list->bodyView(*pane()->rows().rowOf("301")), nullptr);

    // Taken after the first reply has brought the posts around 150 on screen. The second lands in
    // the same place, so its own body is the one not rendered yet.
    const int before = pane()->cards().bodyRenders();
    reply("302");
    EXPECT_EQ(pane()->cards().bodyRenders(), before + 1) << "the posts around it come from the cache";
    EXPECT_LE(std::abs(centreOffset("302")), 1);
    ForumBodyView* body = list->bodyView(*pane()->rows().rowOf("302"));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->shownText(), "the reply 302");
}

TEST_F(ForumThreadPaneTest, ADeletedRowGivesItsPlaceToTheRowsBelow)
{
    openThreadWindow(longThread(40, 99));
    clock.advance(std::chrono::milliseconds(600));
    settlePane();
    ForumThreadListView* list = pane()->list();
    // The place and the following post's id are noted before the deletion; afterwards row 1 is
    // that following post.
    const QRect gone = list->visualRect(pane()->rows().index(1));
    const QString next = pane()->rows().row(2).message.id;
    event({ { "type", "deleted" }, { "id", pane()->rows().row(1).message.id } });
    settlePane();
    ASSERT_EQ(pane()->rows().rowCount(), 39);
    ASSERT_EQ(pane()->rows().row(1).message.id, next);
    // Only the top edge is compared, because the row moving up may have a height of its own.
    EXPECT_EQ(list->visualRect(pane()->rows().index(1)).top(), gone.top());
    // The widgets over row 1 must now belong to the post that moved up: its text, not the deleted
    // one's, and placed within the new row.
    ForumBodyView* body = list->bodyView(1);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->shownText().startsWith(u"reply "_s + next + u"\n"_s))
        << body->shownText().toStdString();
    EXPECT_TRUE(list->visualRect(pane()->rows().index(1)).contains(body->geometry()));
}

} // namespace
} // namespace tavren::test
