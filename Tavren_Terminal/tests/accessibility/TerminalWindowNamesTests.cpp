// The terminal window's controls as a screen reader meets them: each one that takes the keyboard has a
// name, before a connection, and connected to a Tavren board (chat and mail in the toolbar, the board's
// text on screen, the find bar open).
#include "AccessibleNames.h"
#include "FakeBoard.h"
#include "TermWindowTestSupport.h"

#include "terminal/ui/TerminalSessionView.h"
#include "terminal/ui/TerminalWindow.h"

#include "TavrenANSI/view/ANSITerminalView.h"
#include "TavrenANSI/view/FindBarView.h"
#include "TavrenANSI/view/TerminalKeyView.h"
#include "TavrenANSI/view/TerminalNSViewWrapper.h"

#include <QAccessible>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace tavren {
namespace {

using namespace tavren::test;

// The first object of the window's tree with the terminal's role, found as a screen reader would.
QAccessibleInterface* terminalObjectIn(QWidget* window)
{
    std::function<QAccessibleInterface*(QAccessibleInterface*, int)> find
        = [&](QAccessibleInterface* node, int depth) -> QAccessibleInterface* {
        if (!node || !node->isValid() || depth > 64)
            return nullptr;
        if (node->role() == QAccessible::Terminal)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* found = find(node->child(i), depth + 1))
                return found;
        return nullptr;
    };
    return find(QAccessible::queryAccessibleInterface(window), 0);
}

TEST(TerminalWindowNamesTest, EveryFocusableControlHasAName)
{
    BoardFixture fixture;
    TerminalWindow window(fixture.session(), nullptr, &fixture.defaults(), &fixture.scheduler());
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(unnamedFocusableReport(&window), "");
}

TEST(TerminalWindowNamesTest, ConnectedToATavrenBoardEveryControlHasANameAndTheScreenIsText)
{
    FakeBoard peer;
    ASSERT_TRUE(peer.listen());
    BoardFixture fixture(board(peer.host(), peer.port(), ConnectionProtocol::telnet, true));
    TerminalWindow window(fixture.session(), nullptr, &fixture.defaults(), &fixture.scheduler());
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitFor([&] { return fixture.session().isConnected() && peer.lastSession(); }));
    fixture.session().setUnreadEmailCount(3);
    peer.lastSession()->sendText("Welcome to Test Board\r\nLogin: ");

    QAccessibleInterface* terminal = nullptr;
    ASSERT_TRUE(waitFor([&] {
        terminal = terminalObjectIn(&window);
        return terminal && terminal->textInterface()
            && terminal->textInterface()->text(0, -1).contains(QStringLiteral("Login:"));
    })) << (terminal && terminal->textInterface() ? terminal->textInterface()->text(0, -1).toStdString()
                                                  : std::string("no terminal text object"));
    // The keyboard goes to the named view around it, so a screen reader that follows focus finds the text.
    QAccessibleInterface* focused
        = QAccessible::queryAccessibleInterface(window.sessionView().terminalView()->keyView());
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(focused->state().focusable);
    EXPECT_EQ(focused->text(QAccessible::Name), QStringLiteral("Terminal"));
    bool inside = false;
    for (QAccessibleInterface* up = terminal; up && !inside; up = up->parent())
        inside = up->object() == focused->object();
    EXPECT_TRUE(inside) << "the screen's text stands outside the view that takes the keyboard";
    EXPECT_TRUE(
        terminal->textInterface()->text(0, -1).contains(QStringLiteral("Welcome to Test Board\nLogin:")));
    EXPECT_EQ(unnamedFocusableReport(&window), "");

    window.sessionView().screen().showFindBar();
    FindBarView* findBar = window.sessionView().terminalView()->keyView()->terminalView()->findBar();
    ASSERT_TRUE(waitFor([&] { return findBar->isVisible(); }));
    EXPECT_EQ(unnamedFocusableReport(&window), "") << "with the find bar open";
}

} // namespace
} // namespace tavren
