/*
 * Drives a shown FindBarView with simulated keys and clicks, and checks both its widgets and the
 * search state of the ANSIScreen it is built on. Typing must reach the screen as a query, and the
 * counter and buttons must follow the matches. The last test goes the other way, setting the query
 * on the screen and expecting the field to show it.
 */
#include "TermViewTestSupport.h"

#include "TavrenANSI/view/FindBarView.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::testing;

class FindBarTest : public ::testing::Test {
protected:
    // The screen comes before the bar, which is built on it and is destroyed first.
    ANSIScreen screen { 20, 20, 100 };
    FindBarView bar { screen };

    void SetUp() override
    {
        // Seventeen lines of "ab" give 17 matches for both "a" and "ab", the total the tests
        // expect.
        std::u32string text;
        for (int i = 0; i < 17; ++i)
            text += U"ab\n";
        writeText(screen, text);
        screen.showFindBar();
        bar.resize(400, 40);
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    // A hidden counter reads as an empty string. Qt reports a child as visible only while its
    // window is shown, so the bar must be shown first.
    QString counter() const { return bar.counter()->isVisible() ? bar.counter()->text() : QString(); }
};

TEST_F(FindBarTest, SearchesAsTheQueryIsTyped)
{
    EXPECT_EQ(bar.field()->placeholderText(), QStringLiteral("Find..."));
    EXPECT_EQ(counter(), QString());
    QTest::keyClick(bar.field(), 'z');
    EXPECT_EQ(counter(), QStringLiteral("No matches"));
    EXPECT_FALSE(bar.previousButton()->isEnabled());
    EXPECT_FALSE(bar.nextButton()->isEnabled());
    EXPECT_TRUE(bar.closeButton()->isEnabled());

    QTest::keyClick(bar.field(), Qt::Key_Backspace);
    EXPECT_EQ(counter(), QString()); // an empty query shows no counter
    QTest::keyClick(bar.field(), 'a');
    EXPECT_EQ(screen.searchQuery(), "a");
    EXPECT_EQ(screen.searchMatches().size(), 17u);
    QTest::keyClick(bar.field(), 'b');
    EXPECT_EQ(screen.searchQuery(), "ab");
    ASSERT_EQ(screen.searchMatches().size(), 17u);
    ASSERT_TRUE(screen.currentMatchIndex());
    // The index counts from 0 and the label from 1.
    EXPECT_EQ(counter(), QStringLiteral("%1 of 17").arg(*screen.currentMatchIndex() + 1));
    EXPECT_TRUE(bar.nextButton()->isEnabled());
}

TEST_F(FindBarTest, ButtonsAndReturnStepThroughTheMatchesAndWrap)
{
    QTest::keyClicks(bar.field(), QStringLiteral("ab"));
    // Steps to a known match instead of relying on which one a new query selects. Index 1 must
    // read "2 of 17", so the counter also follows steps made on the screen itself.
    while (*screen.currentMatchIndex() != 1)
        screen.nextMatch();
    EXPECT_EQ(counter(), QStringLiteral("2 of 17"));
    QTest::mouseClick(bar.nextButton(), Qt::LeftButton);
    EXPECT_EQ(counter(), QStringLiteral("3 of 17"));
    QTest::keyClick(bar.field(), Qt::Key_Return);
    EXPECT_EQ(counter(), QStringLiteral("4 of 17"));
    // Stepping back from index 0 must wrap to index 16, shown as "17 of 17".
    while (*screen.currentMatchIndex() != 0)
        screen.previousMatch();
    QTest::mouseClick(bar.previousButton(), Qt::LeftButton);
    EXPECT_EQ(counter(), QStringLiteral("17 of 17"));
}

TEST_F(FindBarTest, CloseClearsTheQuery)
{
    QTest::keyClicks(bar.field(), QStringLiteral("ab"));
    QTest::mouseClick(bar.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(screen.isFindBarVisible());
    EXPECT_EQ(screen.searchQuery(), "");
    EXPECT_TRUE(screen.searchMatches().empty());
    EXPECT_EQ(bar.field()->text(), QString());
}

TEST_F(FindBarTest, AQuerySetByCodeWhileShownIsSearched)
{
    screen.setSearchQuery("ab");
    EXPECT_EQ(bar.field()->text(), QStringLiteral("ab"));
    EXPECT_EQ(screen.searchMatches().size(), 17u);
}

} // namespace
} // namespace tavren
