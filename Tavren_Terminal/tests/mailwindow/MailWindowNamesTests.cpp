// What a screen reader finds in the mail window: every control that takes the keyboard has a name.
#include "AccessibleNames.h"
#include "MailWindowFixture.h"

namespace tavren {
namespace {

using namespace tavren::test;

TEST_F(MailWindowTest, EveryFocusableControlOfTheWindowHasAName)
{
    makeView();
    connectFully();
    showInbox(3);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(unnamedFocusableReport(view.get()), "");
}

} // namespace
} // namespace tavren
