/*
 * Checks the calculations behind drawing and sizing the terminal view without opening a window:
 * what a frame shows of a screen, which rows must be repainted, and how sizes, wheel movements and
 * selections are worked out. A frame is prepared from a screen and then asked about single rows,
 * with column ranges that exclude their end. The repaint planner and the wheel accumulator keep
 * state between calls, so the order of steps in their tests matters.
 */
#include "TermViewTestSupport.h"

#include "TavrenANSI/view/TerminalKeyViewLayout.h"
#include "TavrenANSI/view/TerminalViewFrame.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::testing;

TEST(TerminalViewText, TextsAndCounter)
{
    EXPECT_EQ(TerminalViewText::newOutputBadge(), QStringLiteral("New output below \u2193"));
    EXPECT_EQ(TerminalViewText::lineLabel(12), QStringLiteral("Line -12"));

    using TerminalViewText::findCounter;
    EXPECT_EQ(findCounter(false, 0, std::nullopt)->text, QStringLiteral("No matches"));
    EXPECT_TRUE(findCounter(false, 0, std::nullopt)->gray);
    // The index counts from 0, so 1 reads as 2. With matches but no current one there is no
    // counter, as the last check shows.
    EXPECT_EQ(findCounter(false, 17, 1)->text, QStringLiteral("2 of 17"));
    EXPECT_FALSE(findCounter(false, 17, 1)->gray);
    EXPECT_EQ(findCounter(true, 0, std::nullopt), std::nullopt);
    EXPECT_EQ(findCounter(false, 3, std::nullopt), std::nullopt);
}

TEST(TerminalViewFrame, SelectionIsNormalizedAndCutAtTheRowsEnd)
{
    ANSIScreen screen(80, 24, 100);
    // Given backwards, the selection becomes (3, 10) to (5, 70). Row 5 then ends at 71, since the
    // last selected cell counts and the end of the range does not.
    screen.setSelection(TextSelection { { 5, 70 }, { 3, 10 } });
    TerminalViewFrame frame = TerminalViewFrame::prepare(screen);
    EXPECT_EQ(frame.selectedColumns(2, 80), std::nullopt);
    EXPECT_EQ(frame.selectedColumns(3, 80), (std::pair { 10, 80 }));
    EXPECT_EQ(frame.selectedColumns(4, 80), (std::pair { 0, 80 }));
    EXPECT_EQ(frame.selectedColumns(5, 80), (std::pair { 0, 71 }));
    EXPECT_EQ(frame.selectedColumns(5, 40), (std::pair { 0, 40 })); // a short row
    EXPECT_EQ(frame.selectedColumns(3, 8), std::nullopt);
    EXPECT_EQ(frame.selectedColumns(6, 80), std::nullopt);
}

TEST(TerminalViewFrame, MatchesShowOnlyWithTheFindBarAndInView)
{
    ANSIScreen screen(10, 3, 100);
    // Four lines on three rows: the first, with two of the four matches, moves into the
    // scrollback, which leaves those of the second and the last line in view.
    writeText(screen, U"ab ab\nab\n\nab");
    screen.setSearchQuery("ab");
    screen.performSearch();
    ASSERT_EQ(screen.searchMatches().size(), 4u);
    EXPECT_TRUE(TerminalViewFrame::prepare(screen).matches.empty());

    screen.setFindBarVisible(true);
    TerminalViewFrame frame = TerminalViewFrame::prepare(screen);
    // The first row went into the scrollback: three matches are in view.
    ASSERT_EQ(frame.matches.size(), 2u + (frame.top == 0 ? 1u : 0u));
    int current = 0;
    for (const auto& match : frame.matches)
        current += match.current ? 1 : 0;
    // Zero is allowed too, as the current match may be one that is out of view.
    EXPECT_LE(current, 1);

    frame.width = 10;
    // The match would run from 8 to 13 and is cut at the width of 10; one that starts at 10 has no
    // visible column.
    EXPECT_EQ(frame.matchColumns({ 0, 8, 5, false }), (std::pair { 8, 10 }));
    EXPECT_EQ(frame.matchColumns({ 0, 10, 2, false }), std::nullopt);
}

TEST(TerminalViewFrame, CursorShapes)
{
    struct Case {
        CursorStyle style;
        bool phase;
        std::optional<QRectF> rect;
    };
    // The cell is at (8, 8), 8 by 16. The underline takes its lowest 2 pixels, from 8 + 16 - 2 =
    // 22, and the bar its left 2. A false phase hides the blinking block and bar but not the
    // steady styles.
    const Case cases[] = {
        { CursorStyle::blinkingBlock, true, QRectF(8, 8, 8, 16) },
        { CursorStyle::blinkingBlock, false, std::nullopt },
        { CursorStyle::steadyBlock, false, QRectF(8, 8, 8, 16) },
        { CursorStyle::blinkingUnderline, true, QRectF(8, 22, 8, 2) },
        { CursorStyle::steadyUnderline, false, QRectF(8, 22, 8, 2) },
        { CursorStyle::blinkingBar, true, QRectF(8, 8, 2, 16) },
        { CursorStyle::blinkingBar, false, std::nullopt },
        { CursorStyle::steadyBar, false, QRectF(8, 8, 2, 16) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cursorRect(c.style, c.phase, 8, 8, 8, 16), c.rect) << int(c.style) << c.phase;

    ANSIScreen screen(80, 24, 100);
    EXPECT_TRUE(TerminalViewFrame::prepare(screen).drawsCursor);
    writeText(screen, std::u32string(30, U'\n'));
    screen.setScrollOffset(3);
    EXPECT_FALSE(TerminalViewFrame::prepare(screen).drawsCursor);
}

TEST(TerminalViewFrame, ScrollIndicator)
{
    EXPECT_EQ(scrollIndicator(0, 24, 0, 400), std::nullopt);
    auto live = *scrollIndicator(100, 24, 0, 400);
    // 24 of 124 rows are visible: 400 * 24 / 124 = 77.42. At offset 50 of 100 the top is halfway
    // along the free travel, (400 - 77.42) / 2 = 161.29.
    EXPECT_NEAR(live.thumb.height(), 77.42, 0.01);
    EXPECT_NEAR(live.thumb.bottom(), 400, 0.01);
    EXPECT_EQ(live.thumbOpacity, 0.2);
    auto back = *scrollIndicator(100, 24, 50, 400);
    EXPECT_NEAR(back.thumb.top(), 161.29, 0.01);
    EXPECT_EQ(back.thumbOpacity, 0.5);
    // By proportion the thumb would be about a tenth of a pixel high; 20 is its lower limit.
    EXPECT_EQ(scrollIndicator(100000, 24, 0, 400)->thumb.height(), 20);
}

TEST(RepaintCoalescer, RepaintsDamagedRowsAndTheCursorsRowsOrEverything)
{
    RepaintCoalescer coalescer;
    RowDamage none;
    // After a resize all rows count as damaged, which the full repaint further down relies on, so
    // they are cleared to mean none.
    none.resize(24);
    none.clear();
    EXPECT_TRUE(coalescer.take().all); // the first frame

    RowDamage some = none;
    some.mark(3);
    coalescer.noteChange(static_cast<std::uint32_t>(ANSIScreen::Field::contents), some, 24, 5, false);
    // The cursor moves from row 5 to 6 without damage; both rows need painting, the old one to
    // remove it and the new one to show it.
    coalescer.noteChange(static_cast<std::uint32_t>(ANSIScreen::Field::contents), none, 24, 6, false);
    auto plan = coalescer.take();
    EXPECT_FALSE(plan.all);
    EXPECT_EQ(plan.rows, (std::vector<int> { 3, 5, 6 }));
    EXPECT_TRUE(coalescer.take().isEmpty());

    coalescer.noteChange(static_cast<std::uint32_t>(ANSIScreen::Field::selection), none, 24, 6, false);
    EXPECT_TRUE(coalescer.take().all);
    RowDamage all;
    all.resize(24);
    coalescer.noteChange(static_cast<std::uint32_t>(ANSIScreen::Field::contents), all, 24, 6, false);
    EXPECT_TRUE(coalescer.take().all);
    coalescer.noteChange(static_cast<std::uint32_t>(ANSIScreen::Field::contents), none, 24, 6, true);
    EXPECT_TRUE(coalescer.take().all);
}

TEST(TerminalKeyViewLayout, GridSizes)
{
    using TerminalKeyViewLayout::GridSize;
    using TerminalKeyViewLayout::gridSize;
    EXPECT_EQ(gridSize(QSizeF(656, 400), 8, 16, TerminalProfile::bbsClassic), (GridSize { 80, 24 }));
    // The classic profile stays at 80 by 24 where the room is too small; the modern one follows
    // the room: 384 / 8 = 48 and 184 / 16 = 11. With no room for a cell 1 by 1 remains, while a
    // zero width gives no grid.
    EXPECT_EQ(gridSize(QSizeF(400, 200), 8, 16, TerminalProfile::bbsClassic), (GridSize { 80, 24 }));
    EXPECT_EQ(gridSize(QSizeF(400, 200), 8, 16, TerminalProfile::modern), (GridSize { 48, 11 }));
    EXPECT_EQ(gridSize(QSizeF(10, 10), 8, 16, TerminalProfile::modern), (GridSize { 1, 1 }));
    EXPECT_EQ(gridSize(QSizeF(0, 400), 8, 16, TerminalProfile::modern), std::nullopt);

    EXPECT_EQ(TerminalKeyViewLayout::minimumContentSize(8, 16), QSizeF(656, 400));
    // One pixel short in both directions is tolerated; three in the width are not.
    EXPECT_FALSE(TerminalKeyViewLayout::needsInitialGrow(QSizeF(655, 399), 8, 16));
    EXPECT_TRUE(TerminalKeyViewLayout::needsInitialGrow(QSizeF(653, 400), 8, 16));
    EXPECT_EQ(
        TerminalKeyViewLayout::fontChangeDelta(QSizeF(8, 16), QSizeF(10, 20), 100, 30), QSizeF(200, 120));
    // Growth is counted for at least 80 by 24 cells, though this grid is 60 by 20: 80 * 2 = 160
    // and 24 * 4 = 96.
    EXPECT_EQ(TerminalKeyViewLayout::fontChangeDelta(QSizeF(8, 16), QSizeF(10, 20), 60, 20), QSizeF(160, 96));
}

TEST(TerminalKeyViewLayout, WheelLinesAndTheAccumulator)
{
    EXPECT_EQ(TerminalKeyViewLayout::localWheelLines(1), 1);
    EXPECT_EQ(TerminalKeyViewLayout::localWheelLines(9), 3);
    EXPECT_EQ(TerminalKeyViewLayout::localWheelLines(-0.2), -1);
    EXPECT_EQ(TerminalKeyViewLayout::localWheelLines(0), 0);

    WheelAccumulator wheel;
    EXPECT_EQ(wheel.add(2.5), 2);
    EXPECT_NEAR(wheel.pending(), 0.5, 1e-9);
    // 0.5 + 0.6 = 1.1: one line is paid out and 0.1 stays. Fractions are cut toward zero, so -1.3
    // gives -1 and not -2.
    EXPECT_EQ(wheel.add(0.6), 1);
    EXPECT_NEAR(wheel.pending(), 0.1, 1e-9);
    EXPECT_EQ(wheel.add(-1.3), -1);
}

TEST(TerminalKeyViewLayout, VisibleTextDropsTrailingBlanksAndEmptyLines)
{
    ANSIScreen screen(10, 5, 100);
    // The empty line in the middle and the blank before c are content and stay; blanks at line
    // ends and empty lines at the bottom go.
    writeText(screen, U"ab  \n\n c\n");
    EXPECT_EQ(TerminalKeyViewLayout::visibleText(screen), "ab\n\n c");
}

TEST(TerminalKeyViewLayout, SelectionsGrowByWordsAndLines)
{
    const TextSelection first { { 2, 10 }, { 2, 14 } };
    // The first word stays whole when the drag goes left: the start moves to 3 and the end is kept
    // at 14.
    EXPECT_EQ(TerminalKeyViewLayout::extendWordSelection(first, { { 2, 3 }, { 2, 6 } }),
        (TextSelection { { 2, 3 }, { 2, 14 } }));
    EXPECT_EQ(TerminalKeyViewLayout::extendWordSelection(first, { { 2, 11 }, { 2, 12 } }), first);
    EXPECT_EQ(TerminalKeyViewLayout::extendLineSelection({ { 2, 0 }, { 2, 79 } }, 4, 80),
        (TextSelection { { 2, 0 }, { 4, 79 } }));
    EXPECT_EQ(TerminalKeyViewLayout::extendLineSelection({ { 2, 0 }, { 2, 79 } }, 0, 80),
        (TextSelection { { 0, 0 }, { 2, 79 } }));
}

} // namespace
} // namespace tavren
