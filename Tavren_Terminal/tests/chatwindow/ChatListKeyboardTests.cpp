// The keyboard's place in the message list: the keys walk from message to message past the paging row,
// and the place is kept by message through arrivals, history in front and deletions.
#include "ChatListKeyboardFixture.h"

#include <QTest>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

TEST_F(ChatListKeyboardTest, TheKeysWalkTheMessagesPastThePagingRowAndKeepTheCurrentOneInView)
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
        { Qt::Key_Home, "line 1" }, // not the paging row above it
        { Qt::Key_Up, "line 1" },
        { Qt::Key_Down, "line 2" },
        { Qt::Key_Down, "line 3" }, // under the day separator that carries NEW
        { Qt::Key_Up, "line 2" },
        { Qt::Key_End, "line 150" },
    };
    for (const Step& step : steps) {
        QTest::keyClick(view.get(), step.key);
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString() + " to " + step.body);
        EXPECT_EQ(currentBody(*view), QString::fromUtf8(step.body));
        EXPECT_TRUE(wholeOnScreen(*view));
        EXPECT_EQ(view->entries().entry(view->currentRow()).kind, ChatListEntry::Kind::message);
    }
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

} // namespace
} // namespace tavren
