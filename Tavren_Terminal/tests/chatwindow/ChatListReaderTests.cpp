// What a screen reader is told while the keyboard walks the message list, over the real accessibility
// bridge (tests/peers/with-atspi.sh): the message's own item, never the separator or divider above it,
// found focused and selected.
#include "ChatListKeyboardFixture.h"
#include "EventLoopWait.h"

#include "chat/ui/ChatListAccessible.h"

#include <QAccessible>
#include <QTest>

namespace tavren {
namespace {

using namespace tavren::test;
using namespace Qt::Literals::StringLiterals;

// The focus events that reached the accessibility layer, as the child each one named.
std::vector<int> keyboardFocusChildren;

void recordKeyboardFocus(QAccessibleEvent* event)
{
    if (event->type() == QAccessible::Focus && event->object()
        && qobject_cast<ChatMessageListView*>(event->object()))
        keyboardFocusChildren.push_back(event->child());
}

using ChatListReaderTest = ChatListKeyboardTest;

TEST_F(ChatListReaderTest, AScreenReaderIsToldOfTheMessagesItemAndFindsItFocused)
{
    enterRoomWith(4, 1003);
    auto view = shownList();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(view->hasFocus());
    // The bridge comes up once the session bus told it where the accessibility bus is.
    ASSERT_TRUE(testing_wait::waitUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(30)));
    struct Listening {
        Listening() { QAccessible::installUpdateHandler(recordKeyboardFocus); }
        ~Listening() { QAccessible::installUpdateHandler(nullptr); }
    } listening;
    keyboardFocusChildren.clear();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(list, nullptr);
    // day · line 1 · line 2 · day · line 3 · New messages · line 4
    ASSERT_EQ(list->childCount(), 7);
    ASSERT_EQ(list->child(5)->text(QAccessible::Name), u"New messages"_s);
    const auto readsLine = [&](int child, const QString& body) {
        return list->child(child)->text(QAccessible::Name).endsWith(u", "_s + body);
    };

    struct Step {
        Qt::Key key;
        int child;
        const char* body;
    };
    const Step steps[] = {
        { Qt::Key_Up, 6, "line 4" }, // the message, not the divider above it
        { Qt::Key_Up, 4, "line 3" }, // nor the day's separator
        { Qt::Key_Home, 1, "line 1" },
    };
    for (const Step& step : steps) {
        keyboardFocusChildren.clear();
        QTest::keyClick(view.get(), step.key);
        SCOPED_TRACE(step.body);
        ASSERT_EQ(keyboardFocusChildren, std::vector<int> { step.child });
        EXPECT_TRUE(readsLine(step.child, QString::fromUtf8(step.body)));
        for (int i = 0; i < list->childCount(); ++i) {
            const QAccessible::State state = list->child(i)->state();
            EXPECT_EQ(bool(state.focused), i == step.child) << i;
            EXPECT_EQ(bool(state.selected), i == step.child) << i;
        }
        EXPECT_EQ(list->focusChild(), list->child(step.child));
    }
    keyboardFocusChildren.clear();
    QTest::keyClick(view.get(), Qt::Key_Up);
    EXPECT_TRUE(keyboardFocusChildren.empty()) << "no move, nothing to tell";

    // Tabbing back into the list tells the reader where it stands, after the list's own focus.
    view->clearFocus();
    EXPECT_FALSE(list->child(1)->state().focused) << "selected, but no longer focused";
    EXPECT_TRUE(list->child(1)->state().selected);
    keyboardFocusChildren.clear();
    view->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(keyboardFocusChildren, std::vector<int> { -1 }) << "the list itself first";
    advance(0ms);
    EXPECT_EQ(keyboardFocusChildren, (std::vector<int> { -1, 1 }));
}

TEST_F(ChatListReaderTest, ThePagingRowIsAButtonTheReaderIsToldOfAndCanPress)
{
    enterRoomWith(150);
    auto view = shownList();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    view->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testing_wait::waitUntil([] { return QAccessible::isActive(); }, std::chrono::seconds(30)));
    struct Listening {
        Listening() { QAccessible::installUpdateHandler(recordKeyboardFocus); }
        ~Listening() { QAccessible::installUpdateHandler(nullptr); }
    } listening;
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.get());
    ASSERT_NE(list, nullptr);
    transport->forgetSent();

    keyboardFocusChildren.clear();
    QTest::keyClick(view.get(), Qt::Key_Home);
    ASSERT_EQ(keyboardFocusChildren, std::vector<int> { 0 });
    QAccessibleInterface* row = list->child(0);
    EXPECT_EQ(row->text(QAccessible::Name), u"Load Earlier Messages"_s);
    EXPECT_EQ(row->role(), QAccessible::Button);
    EXPECT_TRUE(row->state().focused);
    EXPECT_EQ(list->focusChild(), row);
    EXPECT_EQ(list->child(2)->role(), QAccessible::ListItem) << "line 1, under its day";

    // Pressed by the reader, as Return does; it is told the row now reads "Loading…".
    keyboardFocusChildren.clear();
    QAccessibleActionInterface* actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(transport->sentRequests(), QStringList { u"/history 1001"_s });
    EXPECT_EQ(keyboardFocusChildren, std::vector<int> { 0 });
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), u"Loading…"_s);
    EXPECT_EQ(list->child(2)->actionInterface(), nullptr) << "a message has no press";
}

} // namespace
} // namespace tavren
