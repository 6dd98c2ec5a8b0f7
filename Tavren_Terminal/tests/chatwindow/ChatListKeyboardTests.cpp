// The keyboard's place in the message list: the keys walk from message to message and up onto the paging
// row, which Return and Space press, and the place is kept by message through arrivals, history in front
// and deletions.
#include "ChatListKeyboardFixture.h"

#include <QTest>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

TEST_F(ChatListKeyboardTest, TheKeysWalkTheMessagesAndThePagingRowAndKeepTheCurrentOneInView)
{
    enterRoomWith(150);
    ASSERT_TRUE(session->canLoadOlderHistory());
    auto view = shownList();
    ASSERT_EQ(view->entries().entry(0).kind, ChatListEntry::Kind::pagingRow);
    EXPECT_FALSE(view->currentMessage());

    struct Step {
        Qt::Key key;
        const char* body;
    };
    const Step steps[] = {
        { Qt::Key_Up, "line 150" }, // the first press picks the newest on screen
        { Qt::Key_Down, "line 150" }, // the bottom marker is no place to stand
        { Qt::Key_Home, pagingRow },
        { Qt::Key_Up, pagingRow }, // nothing above it
        { Qt::Key_Down, "line 1" },
        { Qt::Key_Up, pagingRow }, // the oldest message has the paging row above it
        { Qt::Key_Down, "line 1" },
        { Qt::Key_Down, "line 2" },
        { Qt::Key_Down, "line 3" }, // under the day separator that carries NEW
        { Qt::Key_Up, "line 2" },
        { Qt::Key_End, "line 150" },
    };
    for (const Step& step : steps) {
        QTest::keyClick(view.get(), step.key);
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString() + " to " + step.body);
        EXPECT_EQ(currentPlace(*view), QString::fromUtf8(step.body));
        EXPECT_TRUE(wholeOnScreen(*view));
    }
    EXPECT_TRUE(transport->sentRequests().isEmpty()) << "standing on the paging row asks for nothing";
    EXPECT_TRUE(view->isAtBottom()) << "End goes back to the bottom, where new lines keep the list";

    // A page is more than one message and never skips past what a page holds.
    const int rowsOnScreen = int(view->visibleRows().size());
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    const int up = lineNumber(currentBody(*view));
    EXPECT_LT(up, 149);
    EXPECT_GE(up, 150 - rowsOnScreen - 1);
    EXPECT_TRUE(wholeOnScreen(*view));
    QTest::keyClick(view.get(), Qt::Key_PageUp);
    EXPECT_LT(lineNumber(currentBody(*view)), up - 1);
    EXPECT_TRUE(wholeOnScreen(*view));
    QTest::keyClick(view.get(), Qt::Key_PageDown);
    EXPECT_EQ(lineNumber(currentBody(*view)), up) << "the pages fall on the same lines both ways";
    EXPECT_TRUE(wholeOnScreen(*view));

    // Keys with a modifier are not the cursor's.
    const QString before = currentBody(*view);
    QTest::keyClick(view.get(), Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(currentBody(*view), before);
}

TEST_F(ChatListKeyboardTest, TheCurrentMessageIsKeptByMessageThroughArrivalsHistoryAndDeletion)
{
    enterRoomWith(120);
    auto view = shownList();
    const QUuid watched = session->chatMessages().at(59).id;
    ASSERT_TRUE(view->setCurrentMessage(watched));
    ASSERT_TRUE(wholeOnScreen(*view));

    event({ { "type", "message" }, { "user", "carol" }, { "body", "live" }, { "messageId", 1121 } });
    advance(ChatMessageListView::appendScrollDelay);
    EXPECT_EQ(view->currentMessage(), watched) << "a line at the end";

    session->loadOlderHistory();
    event({ { "type", "historyBegin" }, { "hasMore", false } });
    for (int n = 900; n < 950; ++n)
        event({ { "type", "message" }, { "user", "carol" }, { "body", u"old %1"_s.arg(n) },
            { "messageId", n }, { "history", true } });
    event({ { "type", "historyEnd" } });
    ASSERT_EQ(session->chatMessages().at(59).body, u"line 10"_s) << "the old index is another message now";
    EXPECT_EQ(view->currentMessage(), watched) << "fifty lines in front";
    EXPECT_EQ(view->currentRow(), view->rowOfMessage(watched));
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(currentBody(*view), u"line 61"_s) << "the walk goes on from the same message";

    event({ { "type", "messageDeleted" }, { "messageId", 1061 } });
    EXPECT_FALSE(view->currentMessage()) << "a deleted message leaves no place behind";
    EXPECT_EQ(view->currentRow(), -1);
    const QList<int> onScreen = view->visibleRows();
    int newest = onScreen.back();
    while (view->entries().entry(newest).kind != ChatListEntry::Kind::message)
        --newest;
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(view->currentRow(), newest) << "the next press starts again from the newest on screen";
}

TEST_F(ChatListKeyboardTest, ReturnAndSpaceOnThePagingRowAskForEarlierHistoryAndTheReaderGoesOnFromTheOldest)
{
    enterRoomWith(150);
    auto view = shownList();
    transport->forgetSent();
    QTest::keyClick(view.get(), Qt::Key_Home);
    ASSERT_TRUE(view->pagingRowIsCurrent());

    // Keys with a modifier, or the menu keys, do not press it; the row has no menu.
    bool menu = false;
    QObject::connect(view.get(), &ChatMessageListView::messageContextMenuRequested, [&] { menu = true; });
    QTest::keyClick(view.get(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_F10, Qt::ShiftModifier);
    QTest::keyClick(view.get(), Qt::Key_Menu);
    EXPECT_FALSE(menu);
    EXPECT_TRUE(transport->sentRequests().isEmpty());

    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/history 1001"_s });
    QTest::keyClick(view.get(), Qt::Key_Space);
    EXPECT_EQ(transport->sentRequests().size(), 1) << "not again while the page is loading";
    EXPECT_TRUE(view->pagingRowIsCurrent());
    EXPECT_FALSE(view->lineRect(0).isEmpty()) << "the row stays where the reader pressed it";

    // A page in front, with more behind it: the list keeps the reader's place and so does the cursor,
    // on the message that was the oldest, shown.
    event({ { "type", "historyBegin" }, { "hasMore", true } });
    for (int n = 900; n < 1000; ++n)
        event({ { "type", "message" }, { "user", "carol" }, { "body", u"old %1"_s.arg(n) },
            { "messageId", n }, { "history", true } });
    event({ { "type", "historyEnd" } });
    ASSERT_TRUE(session->canLoadOlderHistory());
    EXPECT_EQ(currentPlace(*view), u"line 1"_s);
    EXPECT_TRUE(wholeOnScreen(*view));
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_EQ(currentPlace(*view), u"old 999"_s);

    // The next request leaves the list where the reader is, at the top, not at the last page's start.
    transport->forgetSent();
    QTest::keyClick(view.get(), Qt::Key_Home);
    QTest::keyClick(view.get(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/history 900"_s });
    EXPECT_FALSE(view->lineRect(0).isEmpty());
    EXPECT_TRUE(view->pagingRowIsCurrent());

    // The board has nothing older after all: the row goes and the cursor stands on the oldest message.
    event({ { "type", "historyBegin" }, { "hasMore", false } });
    event({ { "type", "historyEnd" } });
    EXPECT_EQ(view->entries().entry(0).kind, ChatListEntry::Kind::message);
    EXPECT_EQ(currentPlace(*view), u"old 900"_s);
    EXPECT_TRUE(wholeOnScreen(*view));
}

TEST_F(ChatListKeyboardTest, WithoutEarlierHistoryTheOldestMessageIsTheTop)
{
    enterRoomWith(40); // too few lines for the board to page
    ASSERT_FALSE(session->canLoadOlderHistory());
    auto view = shownList();
    for (Qt::Key key : { Qt::Key_Home, Qt::Key_Up, Qt::Key_PageUp }) {
        QTest::keyClick(view.get(), key);
        EXPECT_EQ(currentPlace(*view), u"line 1"_s) << QKeySequence(key).toString().toStdString();
    }
}

} // namespace
} // namespace tavren
