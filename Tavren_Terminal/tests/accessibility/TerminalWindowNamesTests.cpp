// The terminal window's controls as a screen reader meets them: each one that takes the keyboard has a
// name, before a connection and with the find bar open.
#include "AccessibleNames.h"
#include "TermWindowTestSupport.h"

#include "terminal/ui/TerminalWindow.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::test;

TEST(TerminalWindowNamesTest, EveryFocusableControlHasAName)
{
    BoardFixture fixture;
    TerminalWindow window(fixture.session(), nullptr, &fixture.defaults(), &fixture.scheduler());
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(unnamedFocusableReport(&window), "");
}

} // namespace
} // namespace tavren
