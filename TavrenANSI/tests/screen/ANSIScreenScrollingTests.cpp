/*
 * Checks how ANSIScreen scrolls: which rows move, which enter the scrollback, and what becomes of
 * the selection, the search matches and the view offset. These refer to buffer rows, counted from
 * the oldest scrollback row on into the grid, so dropping the oldest row shifts them by one. Some
 * tests compare cell storage or count allocations, to hold the screen to moving and reusing rows
 * instead of copying them. The last two run a screen with shortcuts beside one without and expect
 * equal states.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "AllocationCounter.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

// Changes a copy of the current modes so that the other modes keep their values. While the flag is
// on, rows leaving the top do not enter the scrollback.
void setAlternateScreenFlag(ANSIScreen& screen, bool on)
{
    TerminalModes modes = screen.modes();
    modes.usingAlternateScreen = on;
    screen.setModes(modes);
}

// Scrolls `count` lines off the top of the full screen with line feeds at the bottom row.
void scrollLines(ANSIScreen& screen, int count)
{
    // A line feed scrolls from the bottom row; higher up it would just move the cursor down.
    screen.setCursorPosition(screen.height() - 1, 0);
    for (int i = 0; i < count; ++i) {
        screen.carriageReturn();
        screen.lineFeed();
    }
}

} // namespace

TEST(ANSIScreenScrollingTest, LineFeedAtTheRegionBottomScrollsOnlyTheRegion)
{
    struct Case {
        const char* name;
        int regionTop, regionBottom; // 1-based; 0 for the full screen
        bool alternate;
        Lines scrollback;
        Lines grid;
        // Kept only when the full primary screen scrolls, because then the leaving row joins the
        // end of the scrollback and every buffer row keeps its number. In the other cases rows
        // change place in the buffer: when r2 leaves a partial region on the primary screen, r0
        // goes from buffer row 0 to 1.
        bool selectionKept;
    };
    // Region 3 to 11 is rows 2 to 10: r2 leaves, r3 to r10 move up, row 10 becomes blank and r11
    // stays. On the primary screen r2 enters the scrollback even though the region does not start
    // at the top row.
    const Case cases[] = {
        { "partial region, primary", 3, 11, false, { "r2" },
            { "r0", "r1", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "", "r11" }, false },
        { "region down to the last row, primary", 3, 12, false, { "r2" },
            { "r0", "r1", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "" }, false },
        { "full screen, primary", 0, 0, false, { "r0" },
            { "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "" }, true },
        { "partial region, alternate", 3, 11, true, {},
            { "r0", "r1", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "", "r11" }, false },
        { "full screen, alternate", 0, 0, true, {},
            { "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "" }, false },
    };
    for (const Case& c : cases) {
        ANSIScreen screen(4, 12, 100);
        numberRows(screen);
        setAlternateScreenFlag(screen, c.alternate);
        if (c.regionTop > 0)
            screen.setScrollRegion(c.regionTop, c.regionBottom);
        screen.setSelection(TextSelection { { 5, 0 }, { 6, 1 } });
        screen.setCursorPosition(screen.scrollBottom(), 2);
        screen.lineFeed();
        EXPECT_EQ(scrollbackText(screen), c.scrollback) << c.name;
        EXPECT_EQ(gridText(screen), c.grid) << c.name;
        EXPECT_EQ(screen.selection().has_value(), c.selectionKept) << c.name;
        EXPECT_EQ(screen.cursorRow(), screen.scrollBottom()) << c.name;
        EXPECT_EQ(screen.cursorCol(), 2) << c.name;
    }
}

TEST(ANSIScreenScrollingTest, ScrollDownMovesTheRegionAndTouchesNothingElse)
{
    ANSIScreen screen(4, 6, 100);
    numberRows(screen);
    screen.setScrollRegion(2, 5);
    // The selection covers the rows that move, and scrolling down keeps it all the same, unlike a
    // line feed at the bottom of a partial region.
    screen.setSelection(TextSelection { { 0, 0 }, { 5, 3 } });
    // r1 and r2 move down to rows 3 and 4; r3 and r4 are pushed over the bottom margin and lost.
    screen.scrollDown(2);
    EXPECT_EQ(gridText(screen), (Lines { "r0", "", "", "r1", "r2", "r5" }));
    EXPECT_TRUE(screen.selection().has_value());
    EXPECT_EQ(screen.scrollbackCount(), 0u);
}

// With a cap of three, the fourth line drops the oldest row, and everything that names buffer rows
// follows the rows it named.
TEST(ANSIScreenScrollingTest, ScrollbackCapMovesBufferRowReferences)
{
    struct Case {
        TextSelection selection;
        std::optional<TextSelection> expected;
    };
    // A selection with either end on the dropped row 0 goes away whole, whichever way it was made.
    // The others move up one row and keep their columns and direction, as 6 to 4 becomes 5 to 3.
    const Case cases[] = {
        { { { 0, 0 }, { 2, 3 } }, std::nullopt },
        { { { 2, 3 }, { 0, 0 } }, std::nullopt },
        { { { 1, 1 }, { 2, 3 } }, TextSelection { { 0, 1 }, { 1, 3 } } },
        { { { 6, 2 }, { 4, 0 } }, TextSelection { { 5, 2 }, { 3, 0 } } },
    };
    for (const Case& c : cases) {
        ANSIScreen screen(4, 3, 3);
        numberRows(screen);
        // Three lines fill the scrollback exactly to its cap, so r0 stays buffer row 0 until the
        // next scroll.
        scrollLines(screen, 3);
        ASSERT_EQ(scrollbackText(screen), (Lines { "r0", "r1", "r2" }));
        screen.setSelection(c.selection);
        // Index 1 is the match on row 2. The next scroll removes the match on row 0 and moves rows
        // 2 and 4 to 1 and 3, so the index has to fall to 0 to name the same match.
        ANSIScreenTestAccess::setSearchMatches(screen, { { 0, 0, 2 }, { 2, 1, 1 }, { 4, 0, 1 } }, 1);
        scrollLines(screen, 1);
        EXPECT_EQ(scrollbackText(screen), (Lines { "r1", "r2", "" }));
        EXPECT_EQ(describeSelection(screen.selection()), describeSelection(c.expected))
            << describeSelection(c.selection);
        EXPECT_EQ(screen.searchMatches(), (std::vector<SearchMatch> { { 1, 1, 1 }, { 3, 0, 1 } }));
        EXPECT_EQ(screen.currentMatchIndex(), 0) << "the current match is still the one on old row 2";
    }
}

TEST(ANSIScreenScrollingTest, DroppingTheCurrentMatchSelectsTheFirstLeft)
{
    ANSIScreen screen(4, 3, 2);
    scrollLines(screen, 2);
    // The current match sits on row 0, the next row to drop. The match on row 3 moves to row 2 and
    // takes over index 0; later, when the only match goes, no index is left.
    ANSIScreenTestAccess::setSearchMatches(screen, { { 0, 0, 1 }, { 3, 0, 1 } }, 0);
    scrollLines(screen, 1);
    EXPECT_EQ(screen.searchMatches(), (std::vector<SearchMatch> { { 2, 0, 1 } }));
    EXPECT_EQ(screen.currentMatchIndex(), 0);
    ANSIScreenTestAccess::setSearchMatches(screen, { { 0, 0, 1 } }, 0);
    scrollLines(screen, 1);
    EXPECT_TRUE(screen.searchMatches().empty());
    EXPECT_EQ(screen.currentMatchIndex(), std::nullopt);
}

TEST(ANSIScreenScrollingTest, ScrolledBackViewIsNotMovedButLearnsOfNewOutput)
{
    struct Case {
        int maxScrollback;
        // The offset counts from the oldest row. With room left, a row added at the end does not
        // change it; at the cap of 10 the oldest row goes, so 5 becomes 4 and the view still shows
        // the same rows.
        int expectedOffset;
    };
    for (Case c : { Case { 10, 4 }, Case { 100, 5 } }) {
        ANSIScreen screen(4, 3, c.maxScrollback);
        scrollLines(screen, 10);
        screen.setScrollOffset(5);
        scrollLines(screen, 1);
        EXPECT_EQ(screen.scrollOffset(), c.expectedOffset) << c.maxScrollback;
        EXPECT_TRUE(screen.hasNewOutputBelow()) << c.maxScrollback;
    }
    // This view was not scrolled back, so it follows the output and has nothing new below it.
    ANSIScreen live(4, 3, 10);
    scrollLines(live, 20);
    EXPECT_FALSE(live.hasNewOutputBelow());
}

TEST(ANSIScreenScrollingTest, CapIsKeptOneRowInOneRowOut)
{
    ANSIScreen screen(4, 3, 5);
    scrollLines(screen, 20);
    EXPECT_EQ(screen.scrollbackCount(), 5u);
    screen.setMaxScrollback(2);
    scrollLines(screen, 3);
    EXPECT_EQ(screen.scrollbackCount(), 5u)
        << "lowering the cap does not shrink the scrollback while scrolling";

    ANSIScreen none(4, 3, 0);
    numberRows(none);
    scrollLines(none, 2);
    EXPECT_EQ(none.scrollbackCount(), 0u);
    EXPECT_EQ(gridText(none), (Lines { "r2", "", "" }));
}

TEST(ANSIScreenScrollingTest, ScrolledRowsMoveWithTheirCells)
{
    ANSIScreen screen(8, 4, 10);
    numberRows(screen);
    // storageIdentity tells which cells a row holds, so an equal value after scrolling shows that
    // the row moved without its cells being copied.
    const void* top = screen.row(0).storageIdentity();
    const void* second = screen.row(1).storageIdentity();
    scrollLines(screen, 1);
    EXPECT_EQ(screen.scrollback().back().storageIdentity(), top);
    EXPECT_EQ(screen.row(0).storageIdentity(), second);

    // Inside a partial region, and through line insertion, rows move the same way.
    screen.setScrollRegion(2, 4);
    // The screen now reads r1, r2, r3 and a blank row. The line feed sends r2 to the scrollback
    // and brings r3 to row 1; the inserted line then pushes r3 to row 2, still with the same
    // cells.
    const void* regionTop = screen.row(1).storageIdentity();
    const void* regionNext = screen.row(2).storageIdentity();
    screen.setCursorPosition(3, 0);
    screen.lineFeed();
    EXPECT_EQ(screen.scrollback().back().storageIdentity(), regionTop);
    EXPECT_EQ(screen.row(1).storageIdentity(), regionNext);
    screen.setCursorPosition(1, 0);
    screen.insertLines(1);
    EXPECT_EQ(screen.row(2).storageIdentity(), regionNext);

    // A row someone else still holds is copied when the screen changes it, not before.
    ScreenRow held = screen.row(2);
    screen.setCursorPosition(2, 0);
    screen.writeCharacter(U'!');
    EXPECT_EQ(rowText(held), "r3");
    EXPECT_EQ(rowText(screen.row(2)), "!3");
    EXPECT_NE(screen.row(2).storageIdentity(), held.storageIdentity());
}

// Once the scrollback is full, the oldest row's cells become the next blank row: nothing is allocated
// per line, whatever the region or the buffer.  The scrollback keeps short lines cut to their text, so
// it is full of lines like the written ones first: a leaving row then has room for the next one's text.
TEST(ANSIScreenScrollingTest, FullScrollbackScrollsWithoutAllocating)
{
    struct Case {
        const char* name;
        int regionTop, regionBottom;
        bool alternate;
    };
    const Case cases[] = {
        { "full screen", 0, 0, false },
        { "partial region", 5, 30, false },
        { "alternate screen", 0, 0, true },
    };
    for (const Case& c : cases) {
        ANSIScreen screen(160, 50, 200);
        scrollLines(screen, 300);
        // At most 49 of these 300 lines are still on the 50-row screen at the end, so more than
        // 200 have left it and replaced every blank row in the scrollback.
        for (int line = 0; line < 300; ++line) {
            write(screen, U"some text on a line");
            screen.carriageReturn();
            screen.lineFeed();
        }
        // Switched only now, because on the alternate screen the lines above would not have
        // entered the scrollback.
        setAlternateScreenFlag(screen, c.alternate);
        if (c.regionTop > 0)
            screen.setScrollRegion(c.regionTop, c.regionBottom);
        screen.setCursorPosition(screen.scrollBottom(), 0);
        std::size_t allocations = 0;
        {
            // The counter has its own scope and is read inside it, so whatever the expectations
            // allocate stays out of the count.
            AllocationCounter counter;
            for (int line = 0; line < 2000; ++line) {
                write(screen, U"some text on a line");
                screen.carriageReturn();
                screen.lineFeed();
            }
            screen.scrollUp(INT_MAX);
            screen.deleteLines(3);
            screen.insertLines(2);
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0u) << c.name;
        EXPECT_EQ(screen.scrollbackCount(), 200u) << c.name;
    }
}

// The count forms stop stepping once further steps can only push and drop blank rows, and then move
// the buffer-row references in one go.  The shortcut off takes every step.
TEST(ANSIScreenScrollingTest, HugeScrollCountsMatchTheSlowForm)
{
    struct Case {
        const char* name;
        int regionTop, regionBottom;
        bool alternate;
        int maxScrollback;
        int lowerCapTo; // -1 keeps it
        bool down;
    };
    const Case cases[] = {
        { "full screen", 0, 0, false, 6, -1, false },
        { "partial region", 2, 4, false, 6, -1, false },
        { "alternate", 0, 0, true, 6, -1, false },
        { "over-full scrollback", 0, 0, false, 6, 2, false },
        { "room in the scrollback", 0, 0, false, 500, -1, false },
        { "no scrollback", 0, 0, false, 0, -1, false },
        { "down, partial region", 2, 4, false, 6, -1, true },
    };
    for (const Case& c : cases) {
        // With a cap of 6 and four rows already kept, 1 still fits, 3 drops the oldest row, and 7
        // or more clears all six grid rows. With a cap of 500, 40 still fits and 700 does not.
        for (int count : { 1, 3, 7, 12, 40, 700 }) {
            SCOPED_TRACE(std::string(c.name) + ", count " + std::to_string(count));
            auto prepare = [&](ANSIScreen& screen) {
                numberRows(screen);
                scrollLines(screen, 4);
                // Numbered again after the four scrolls so that every grid row holds text; a
                // shortcut that stopped too early would then show.
                numberRows(screen);
                setAlternateScreenFlag(screen, c.alternate);
                // Lowered after the four rows went in, which leaves the scrollback over its cap.
                if (c.lowerCapTo >= 0)
                    screen.setMaxScrollback(c.lowerCapTo);
                if (c.regionTop > 0)
                    screen.setScrollRegion(c.regionTop, c.regionBottom);
                // With four rows kept, the grid is buffer rows 4 to 9. The selection and two
                // matches lie there and one match in the scrollback, so they reach row 0 after
                // different numbers of dropped rows.
                screen.setSelection(TextSelection { { 9, 1 }, { 5, 0 } });
                ANSIScreenTestAccess::setSearchMatches(screen, { { 0, 0, 1 }, { 4, 0, 1 }, { 8, 0, 1 } }, 1);
                screen.setScrollOffset(3);
            };
            ANSIScreen fast(5, 6, c.maxScrollback);
            ANSIScreen slow(5, 6, c.maxScrollback);
            slow.setShortcutsEnabled(false);
            prepare(fast);
            prepare(slow);
            if (c.down) {
                fast.scrollDown(count);
                slow.scrollDown(count);
            } else {
                fast.scrollUp(count);
                slow.scrollUp(count);
            }
            expectSameState(fast, slow);
        }
    }
}

TEST(ANSIScreenScrollingTest, LargestScrollCountEndsLikeAnySettledOne)
{
    for (bool down : { false, true }) {
        ANSIScreen fast(80, 24, 1000);
        ANSIScreen slow(80, 24, 1000);
        slow.setShortcutsEnabled(false);
        for (ANSIScreen* screen : { &fast, &slow }) {
            numberRows(*screen);
            screen->setSelection(TextSelection { { 3, 0 }, { 4, 0 } });
        }
        // The slow screen cannot step INT_MAX times, so it takes a count that is past all change.
        // Scrolling up, the last numbered row leaves the 24-row grid at step 24 and the 1000-row
        // scrollback at step 1024; scrolling down, 24 steps empty the grid. Anything beyond only
        // moves blanks.
        if (down) {
            fast.scrollDown(INT_MAX);
            slow.scrollDown(30);
        } else {
            fast.scrollUp(INT_MAX);
            slow.scrollUp(1024 + 30);
        }
        expectSameState(fast, slow);
        EXPECT_EQ(fast.scrollbackCount(), down ? 0u : 1000u);
    }
}
