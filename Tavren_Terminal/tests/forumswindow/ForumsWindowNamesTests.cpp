// What a screen reader finds in the forums window: every control that takes the keyboard has a name.
#include "AccessibleNames.h"
#include "ForumsSessionFixture.h"

#include "forums/ui/ClientForumsView.h"

#include <QTest>

namespace tavren::test {
namespace {

class ForumsWindowNamesTest : public ForumsSessionTest { };

TEST_F(ForumsWindowNamesTest, EveryFocusableControlOfTheWindowHasAName)
{
    ClientForumsView window(*session, ForumsPane::split());
    window.resize(900, 600);
    window.show();
    connectWithThreads(QJsonArray { messageJson("2", "f1"), messageJson("1") }, 45);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(unnamedFocusableReport(&window), "");
}

} // namespace
} // namespace tavren::test
