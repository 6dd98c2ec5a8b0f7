/*
 * Checks what switching to the alternate screen, resizing, resetting and taking a snapshot do to a
 * screen's grid, cursor and scrollback. The tests give rows short labels such as r0 or l5, run the
 * operation and compare the labels, so an expected list shows where rows went. Cursor positions
 * count from zero, scroll region arguments from one, and search matches name rows counted from the
 * oldest scrollback row. A shrink may push rows into the scrollback and a later growth may take
 * them back; resizePushedRows is the count that links the two.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "BuffersTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

Lines numbered(int from, int to) // "r<from>" ... "r<to - 1>"
{
    Lines lines;
    for (int i = from; i < to; ++i)
        lines.push_back("r" + std::to_string(i));
    return lines;
}

// Blank rows read back as empty strings, so this is the expected text of an empty grid.
Lines blanks(int count)
{
    return Lines(static_cast<std::size_t>(count), "");
}

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Every row is as wide as the screen and the grid has `height` rows.
void expectGridShape(const ANSIScreen& screen)
{
    // Asserts here end only this helper, so a wrong shape does not stop the test that called it.
    ASSERT_EQ(static_cast<int>(screen.cells().size()), screen.height());
    for (const ScreenRow& row : screen.cells())
        ASSERT_EQ(row.size(), screen.width());
}

} // namespace

TEST(ANSIScreenBuffersTest, AlternateScreenRoundTripRestoresThePrimaryBuffer)
{
    ANSIScreen screen(20, 8, 100);
    numberRows(screen);
    // The attributes are changed before the cursor is saved, so both the current and the saved
    // ones differ from the defaults and show whether they are restored.
    screen.setCurrentAttributes(redOnBlue());
    screen.setCursorPosition(1, 3);
    screen.saveCursor();
    // Rows 2 to 6 counted from one are rows 1 to 5 in scrollTop and scrollBottom below.
    screen.setScrollRegion(2, 6);
    screen.setCursorPosition(5, 19);
    screen.writeCharacter(U'x'); // leaves the wrap pending at the last column
    ASSERT_TRUE(screen.wrapPending());

    screen.enterAlternateScreen();
    EXPECT_TRUE(screen.modes().usingAlternateScreen);
    EXPECT_EQ(gridText(screen), blanks(8));
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_EQ(screen.cursorCol(), 0);
    EXPECT_EQ(screen.savedCursorRow(), 0);
    EXPECT_EQ(screen.currentAttributes(), TextAttributes::defaults());
    EXPECT_EQ(screen.savedAttributes(), TextAttributes::defaults());
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(screen.scrollBottom(), 7);
    EXPECT_FALSE(screen.wrapPending());

    // What the alternate screen shows and scrolls off goes nowhere, and entering again changes nothing.
    writeNumberedLines(screen, 12, "alt");
    // Twelve lines on eight rows did scroll, so an empty scrollback shows that the alternate
    // screen does not feed it.
    EXPECT_EQ(screen.scrollbackCount(), 0u);
    screen.enterAlternateScreen();
    // If a second entry saved the buffer again, the alternate rows would replace the primary ones
    // and r0 would be lost.
    EXPECT_EQ(rowText(screen.inactiveBuffer()->cells[0]), "r0");

    screen.exitAlternateScreen();
    EXPECT_FALSE(screen.modes().usingAlternateScreen);
    EXPECT_FALSE(screen.inactiveBuffer());
    EXPECT_EQ(gridText(screen), concat(numbered(0, 5), { "r5                 x", "r6", "r7" }));
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorCol(), 19);
    // The pending wrap belongs to the saved state as well. Without it the next character would
    // overwrite the x in the last column and not go to the next row.
    EXPECT_TRUE(screen.wrapPending());
    EXPECT_EQ(screen.savedCursorRow(), 1);
    EXPECT_EQ(screen.savedCursorCol(), 3);
    EXPECT_EQ(screen.currentAttributes(), redOnBlue());
    EXPECT_EQ(screen.savedAttributes(), redOnBlue());
    EXPECT_EQ(screen.scrollTop(), 1);
    EXPECT_EQ(screen.scrollBottom(), 5);

    // Once back, exiting again does nothing.
    screen.exitAlternateScreen();
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(rowText(screen.row(0)), "r0");
}

TEST(ANSIScreenBuffersTest, WritingInTheAlternateScreenLeavesTheSavedRowsAlone)
{
    ANSIScreen screen(10, 3, 10);
    numberRows(screen);
    screen.enterAlternateScreen();
    // The alternate grid starts from shared blank rows; writing one must not write the others.
    screen.setCursorPosition(1, 0);
    write(screen, U"alt");
    EXPECT_EQ(gridText(screen), (Lines { "", "alt", "" }));
    EXPECT_EQ(rowsText(screen.inactiveBuffer()->cells), numbered(0, 3));
    screen.exitAlternateScreen();
    EXPECT_EQ(gridText(screen), numbered(0, 3));
}

TEST(ANSIScreenBuffersTest, ExitingWithoutASavedBufferKeepsTheAlternateFlag)
{
    ANSIScreen screen(10, 3, 10);
    // The flag is raised through the modes alone, so there is no saved buffer to go back to.
    // Leaving goes by the buffer, and without one it changes nothing, the flag included.
    TerminalModes modes = screen.modes();
    modes.usingAlternateScreen = true;
    screen.setModes(modes);
    screen.exitAlternateScreen();
    EXPECT_TRUE(screen.modes().usingAlternateScreen);
}

TEST(ANSIScreenBuffersTest, RestoredBufferIsFittedToTheCurrentSize)
{
    struct Case {
        int width, height;
        Lines rows;
        int cursorRow, cursorCol;
    };
    // The primary buffer is 10 by 4 with its cursor at row 3, column 9. On 12 by 6 that position
    // still fits; on 2 by 2 it becomes row 1, column 1.
    const Case cases[] = {
        // Bigger: padded with blank cells and blank rows.
        { 12, 6, concat(numbered(0, 4), blanks(2)), 3, 9 },
        // Smaller: cut at the right and at the bottom, the cursor clamped.
        { 2, 2, { "r0", "r1" }, 1, 1 },
    };
    for (const Case& c : cases) {
        ANSIScreen screen(10, 4, 10);
        numberRows(screen);
        screen.setCursorPosition(3, 9);
        screen.setScrollRegion(2, 4);
        screen.enterAlternateScreen();
        // The resize happens while the primary buffer is out of sight. Its top rows are the ones
        // kept, so 2 by 2 gives r0 and r1, where shrinking it while visible would have pushed
        // those two and shown r2 and r3.
        screen.resize(c.width, c.height);
        screen.exitAlternateScreen();
        EXPECT_EQ(gridText(screen), c.rows) << c.width << "x" << c.height;
        expectGridShape(screen);
        EXPECT_EQ(screen.cursorRow(), c.cursorRow);
        EXPECT_EQ(screen.cursorCol(), c.cursorCol);
        // The region set above ends at row 3 counted from zero, which is outside a screen of two
        // rows and would let scrolling reach past the grid.
        EXPECT_LT(screen.scrollBottom(), c.height);
        EXPECT_LE(screen.scrollTop(), screen.scrollBottom());
    }
}

TEST(ANSIScreenBuffersTest, FittedRowsCutsAndPadsBothWays)
{
    // Three rows of different lengths make one call cut some rows and pad others.
    std::vector<ScreenRow> rows { ScreenRow(std::vector<ScreenCell>(5, ScreenCell { U'a', {}, 0 })),
        ScreenRow(std::vector<ScreenCell>(2, ScreenCell { U'b', {}, 0 })),
        ScreenRow(std::vector<ScreenCell>(3, ScreenCell { U'c', {}, 0 })) };
    auto taller = ANSIScreen::fittedRows(rows, 3, 4);
    EXPECT_EQ(rowsText(taller), (Lines { "aaa", "bb", "ccc", "" }));
    for (const ScreenRow& row : taller)
        EXPECT_EQ(row.size(), 3);
    auto shorter = ANSIScreen::fittedRows(rows, 4, 2);
    EXPECT_EQ(rowsText(shorter), (Lines { "aaaa", "bb" }));
    // The second row has only two cells, so column 3 is padding.
    EXPECT_EQ(shorter[1][3], ScreenCell::blank());
    EXPECT_EQ(rowText(rows[0]), "aaaaa") << "the rows given are left alone";
}

TEST(ANSIScreenBuffersTest, HeightShrinkPushesRowsAboveTheCursorAndGrowthPullsThemBack)
{
    ANSIScreen screen(80, 24, 1000);
    writeNumberedLines(screen, 3, "old"); // an older scrollback that a growth must not touch
    screen.eraseDisplay(2);
    numberRows(screen);
    screen.setCursorPosition(22, 5);
    // Counted after the setup, so the checks below see just what the resizes add and take away.
    const std::size_t scrollbackBefore = screen.scrollbackCount();

    screen.resize(80, 20);
    EXPECT_EQ(gridText(screen), numbered(4, 24));
    EXPECT_EQ(screen.scrollbackCount(), scrollbackBefore + 4);
    EXPECT_EQ(scrollbackText(screen).back(), "r3");
    // The cursor moves up with its text: from row 22 to row 18, still on r22, as four rows left at
    // the top.
    EXPECT_EQ(screen.cursorRow(), 18);
    EXPECT_EQ(screen.resizePushedRows(), 4);
    expectGridShape(screen);

    // In two steps: each growth takes back only what is needed.
    screen.resize(80, 22);
    // Growing by two brings back r2 and r3, the newest of the pushed rows, while r0 and r1 stay in
    // the scrollback.
    EXPECT_EQ(gridText(screen), numbered(2, 24));
    EXPECT_EQ(screen.resizePushedRows(), 2);
    screen.resize(80, 24);
    EXPECT_EQ(gridText(screen), numbered(0, 24));
    EXPECT_EQ(screen.cursorRow(), 22);
    EXPECT_EQ(screen.resizePushedRows(), 0);
    EXPECT_EQ(screen.scrollbackCount(), scrollbackBefore);

    // Nothing more to pull back: the rest of a growth is blank rows at the bottom.
    screen.resize(80, 26);
    EXPECT_EQ(gridText(screen), concat(numbered(0, 24), blanks(2)));
    EXPECT_EQ(screen.scrollbackCount(), scrollbackBefore);
    EXPECT_EQ(screen.cursorRow(), 22);
    expectGridShape(screen);
}

TEST(ANSIScreenBuffersTest, HeightShrinkWithTheCursorNearTheTopDropsBottomRows)
{
    ANSIScreen screen(80, 24, 1000);
    numberRows(screen);
    screen.setCursorPosition(2, 0);
    // Four rows have to go but only two lie above the cursor. Those two are pushed into the
    // scrollback, and r22 and r23 are dropped at the bottom, so the cursor's own row stays on the
    // screen.
    screen.resize(80, 20);
    EXPECT_EQ(scrollbackText(screen), numbered(0, 2));
    EXPECT_EQ(gridText(screen), numbered(2, 22));
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_EQ(screen.resizePushedRows(), 2);
}

TEST(ANSIScreenBuffersTest, ARealScrollAfterAShrinkKeepsTheRowsInTheScrollback)
{
    ANSIScreen screen(80, 6, 1000);
    numberRows(screen);
    screen.setCursorPosition(5, 0);
    screen.resize(80, 4);
    ASSERT_EQ(screen.resizePushedRows(), 2);
    screen.lineFeed(); // at the bottom: r2 scrolls off
    // Once r2 has scrolled off below the pushed rows, the newest two scrollback rows are r1 and
    // r2. Taking two back would now undo a real scroll, so the count has to fall to 0.
    EXPECT_EQ(screen.resizePushedRows(), 0);
    screen.resize(80, 6);
    EXPECT_EQ(scrollbackText(screen), numbered(0, 3));
    // r3 to r5 remain, followed by the blank row that the line feed made and the two rows that the
    // growth added.
    EXPECT_EQ(gridText(screen), concat(numbered(3, 6), blanks(3)));
}

TEST(ANSIScreenBuffersTest, WidthChangeCutsRowsWithoutRewrapping)
{
    ANSIScreen screen(80, 3, 10);
    for (int r = 0; r < 3; ++r) {
        // Writing 80 characters leaves a wrap pending at the last column. Moving the cursor first
        // keeps the next letter from wrapping, so each letter fills exactly one row.
        screen.setCursorPosition(r, 0);
        for (int c = 0; c < 80; ++c)
            screen.writeCharacter(static_cast<char32_t>(U'a' + r));
    }
    screen.setCursorPosition(1, 70);
    screen.resize(40, 3);
    EXPECT_EQ(gridText(screen), (Lines { std::string(40, 'a'), std::string(40, 'b'), std::string(40, 'c') }));
    EXPECT_EQ(screen.cursorCol(), 39);
    EXPECT_EQ(screen.cursorRow(), 1);
    // The cells cut off at 40 columns are gone for good; widening again adds blank cells.
    screen.resize(80, 3);
    expectGridShape(screen);
    EXPECT_EQ(rowText(screen.row(0)), std::string(40, 'a'));
    EXPECT_EQ(screen.row(0)[79], ScreenCell::blank());
}

TEST(ANSIScreenBuffersTest, ResizeResetsTheRegionTheViewAndTheSelection)
{
    ANSIScreen screen(20, 6, 100);
    writeNumberedLines(screen, 12, "l");
    screen.setScrollRegion(2, 4);
    screen.userScrollUp(3);
    screen.setSelection(TextSelection { { 1, 0 }, { 2, 3 } });
    // The matches are planted directly, so the test needs no search to run.
    ANSIScreenTestAccess::setSearchMatches(screen, { { 1, 0, 2 } }, 0);
    std::vector<ANSIScreen::Change> changes;
    auto subscription = screen.subscribe([&](const ANSIScreen::Change& change) {
        // Whatever is announced, the grid already has the announced size.
        EXPECT_EQ(static_cast<int>(screen.cells().size()), screen.height());
        EXPECT_EQ(screen.cells()[0].size(), screen.width());
        // Only the first announcement is checked for full damage: a listener that draws at once
        // must already know that the old rows are of no use.
        if (changes.empty()) {
            EXPECT_TRUE(screen.damage().isAll()) << "every row is to be redrawn";
        }
        changes.push_back(change);
    });
    screen.resize(30, 4);
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(screen.scrollBottom(), 3);
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_FALSE(screen.selection());
    // A pushed row keeps its number, as it moves from the top of the grid to the end of the
    // scrollback. Nothing is trimmed here, so the matches stay correct as they are.
    EXPECT_EQ(screen.searchMatches(), (std::vector<SearchMatch> { { 1, 0, 2 } })) << "matches stay";
    // The changes are joined into one mask, so the fields may be announced together or one at a
    // time.
    std::uint32_t announced = 0;
    for (const auto& change : changes)
        announced |= change.fields;
    for (ANSIScreen::Field field : { ANSIScreen::Field::width, ANSIScreen::Field::height,
             ANSIScreen::Field::scrollOffset, ANSIScreen::Field::selection })
        EXPECT_TRUE(announced & static_cast<std::uint32_t>(field));
}

TEST(ANSIScreenBuffersTest, ResizeTrimsTheScrollbackToItsCapAndMatchesFollow)
{
    ANSIScreen screen(10, 4, 100);
    writeNumberedLines(screen, 10, "l"); // l0 .. l6 in the scrollback, l7 .. l9 on the screen
    ASSERT_EQ(screen.scrollbackCount(), 7u);
    // The matches sit on l1 and l5, and the one on l5 is current.
    ANSIScreenTestAccess::setSearchMatches(screen, { { 1, 0, 2 }, { 5, 0, 2 } }, 1);
    // Lowering the cap leaves the seven rows in place at first; the resize below does the
    // trimming.
    screen.setMaxScrollback(4);
    screen.setCursorPosition(3, 0);
    screen.resize(10, 3); // pushes l7: 8 rows, 4 of them over the cap
    EXPECT_EQ(scrollbackText(screen), (Lines { "l4", "l5", "l6", "l7" }));
    // Trimming the four oldest rows removes the match on row 1 and moves the other from row 5 to
    // row 1. The current index has to drop from 1 to 0 with it, or it would point past the end of
    // the list.
    EXPECT_EQ(screen.searchMatches(), (std::vector<SearchMatch> { { 1, 0, 2 } }));
    EXPECT_EQ(screen.currentMatchIndex(), 0);
    EXPECT_EQ(bufferRowText(screen, screen.searchMatches()[0].row), "l5") << "the match still names its row";
}

TEST(ANSIScreenBuffersTest, ResizeInTheAlternateScreenPushesRowsLikeAnyOther)
{
    ANSIScreen screen(10, 4, 100);
    screen.enterAlternateScreen();
    numberRows(screen);
    screen.setCursorPosition(3, 0);
    screen.resize(10, 2);
    // Resizing uses the scrollback even here, although ordinary scrolling in the alternate screen
    // does not. The rows have to go somewhere for the growth below to bring them back.
    EXPECT_EQ(scrollbackText(screen), numbered(0, 2));
    screen.resize(10, 4);
    EXPECT_EQ(gridText(screen), numbered(0, 4));
}

TEST(ANSIScreenBuffersTest, PushedPictureRowsMarkTheScrollback)
{
    ANSIScreen screen(4, 3, 10);
    CellGrid grid(4, 3, ScreenCell::blank());
    grid.setCell(0, 1, ScreenCell::blank(), CellImage { 1, 0, 0 });
    screen.load(grid);
    screen.setCursorPosition(2, 0);
    // The picture is still in the grid at this point, so the mark must be set by the push itself.
    ASSERT_FALSE(screen.scrollbackMayHoldImages());
    screen.resize(4, 2);
    EXPECT_TRUE(screen.scrollbackMayHoldImages());
    EXPECT_EQ(screen.scrollback()[0].image(1), (CellImage { 1, 0, 0 }));
}

TEST(ANSIScreenBuffersTest, ResizeMovesRowsInsteadOfCopyingThem)
{
    ANSIScreen screen(10, 6, 10);
    numberRows(screen);
    const void* row3 = screen.row(3).storageIdentity();
    screen.setCursorPosition(5, 0);
    screen.resize(10, 3);
    // r3 goes from row 3 to row 0 when three rows are pushed, and returns to row 3 below. The same
    // storage identity both times shows that its cells were not copied.
    EXPECT_EQ(screen.row(0).storageIdentity(), row3);
    screen.resize(10, 6);
    EXPECT_EQ(screen.row(3).storageIdentity(), row3);
}

namespace {

// A screen with every field a reset may touch moved away from its initial value.
void dirty(ANSIScreen& screen)
{
    // Eight lines on four rows leave rows in the scrollback, which the scrolled view below depends
    // on.
    writeNumberedLines(screen, 8, "l");
    screen.setCurrentAttributes(redOnBlue());
    screen.setCursorPosition(1, 2);
    screen.saveCursor();
    screen.setScrollRegion(2, 3);
    screen.setCursorPosition(2, 9);
    // Written in the last column, this leaves the wrap pending. The calls after it must not move
    // the cursor, or the tests would have no pending wrap to see cleared.
    screen.writeCharacter(U'w');
    TerminalModes modes = screen.modes();
    modes.originMode = true;
    modes.physicalKeyReports = true;
    modes.suppressTranslatedKeys = true;
    modes.bracketedPaste = true;
    screen.setModes(modes);
    // Origin mode is held twice, as a flag in the modes and as the screen's own value. Both are
    // set because the resets treat them differently.
    screen.setOriginMode(true);
    screen.setCursorVisible(false);
    screen.setCursorStyle(CursorStyle::steadyBar);
    screen.userScrollUp(2);
    screen.setHasNewOutputBelow(true);
    screen.setSelection(TextSelection { { 0, 0 }, { 1, 1 } });
    screen.setSearchQuery("l");
    screen.setFindBarVisible(true);
    ANSIScreenTestAccess::setSearchMatches(screen, { { 0, 0, 1 } }, 0);
}

} // namespace

TEST(ANSIScreenBuffersTest, SoftResetTouchesOnlyAttributesSavedCursorRegionAndWrap)
{
    ANSIScreen screen(10, 4, 100);
    dirty(screen);
    const Lines grid = gridText(screen);
    const TerminalModes modes = screen.modes();
    ASSERT_TRUE(screen.wrapPending());
    screen.softReset();
    EXPECT_EQ(screen.currentAttributes(), TextAttributes::defaults());
    EXPECT_EQ(screen.savedAttributes(), TextAttributes::defaults());
    EXPECT_EQ(screen.savedCursorRow(), 0);
    EXPECT_EQ(screen.savedCursorCol(), 0);
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(screen.scrollBottom(), 3);
    EXPECT_FALSE(screen.wrapPending());
    // Only the screen's own value is cleared; the flag in the modes stays on, as the comparison of
    // the modes below requires.
    EXPECT_FALSE(screen.originMode());
    // Left alone: the cursor, the grid, the cursor look and every mode flag (origin mode's too).
    EXPECT_EQ(screen.cursorRow(), 2);
    EXPECT_EQ(screen.cursorCol(), 9);
    EXPECT_EQ(gridText(screen), grid);
    EXPECT_FALSE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorStyle(), CursorStyle::steadyBar);
    EXPECT_EQ(screen.modes(), modes);
    EXPECT_TRUE(screen.selection());
}

TEST(ANSIScreenBuffersTest, ResetClearsTheGridAndTheUserStateButKeepsScrollbackAndModes)
{
    // Both resets share nearly all their expectations, so they run through the same checks and
    // full marks the few differences.
    for (bool full : { false, true }) {
        SCOPED_TRACE(full ? "fullReset" : "reset");
        ANSIScreen screen(10, 4, 100);
        dirty(screen);
        const Lines scrollback = scrollbackText(screen);
        const TerminalModes modes = screen.modes();
        full ? screen.fullReset() : screen.reset();
        EXPECT_EQ(gridText(screen), blanks(4));
        // The current attributes were red on blue before the reset, so blanks made with them would
        // be caught here.
        for (const ScreenRow& row : screen.cells())
            for (const ScreenCell& cell : row)
                ASSERT_EQ(cell, ScreenCell::blank())
                    << "blank in the default attributes, not the current ones";
        EXPECT_EQ(screen.cursorRow(), 0);
        EXPECT_EQ(screen.cursorCol(), 0);
        EXPECT_TRUE(screen.cursorVisible());
        EXPECT_EQ(screen.currentAttributes(), TextAttributes::defaults());
        EXPECT_EQ(screen.savedAttributes(), TextAttributes::defaults());
        EXPECT_EQ(screen.savedCursorRow(), 0);
        EXPECT_EQ(screen.scrollTop(), 0);
        EXPECT_EQ(screen.scrollBottom(), 3);
        EXPECT_FALSE(screen.wrapPending());
        EXPECT_FALSE(screen.selection());
        EXPECT_EQ(screen.scrollOffset(), 0);
        EXPECT_FALSE(screen.hasNewOutputBelow());
        EXPECT_FALSE(screen.isFindBarVisible());
        EXPECT_EQ(screen.searchQuery(), "");
        EXPECT_TRUE(screen.searchMatches().empty());
        EXPECT_FALSE(screen.currentMatchIndex());
        // The old grid is thrown away and not pushed, so the scrollback neither grows nor shrinks.
        EXPECT_EQ(scrollbackText(screen), scrollback);
        // The last printed character outlives both resets.
        EXPECT_EQ(screen.lastPrintedChar(), U'w');

        TerminalModes expectedModes = modes;
        // A full reset also turns off the two keyboard report modes; the plain one leaves the
        // modes unchanged.
        if (full) {
            expectedModes.physicalKeyReports = false;
            expectedModes.suppressTranslatedKeys = false;
        }
        EXPECT_EQ(screen.modes(), expectedModes);
        EXPECT_TRUE(screen.modes().bracketedPaste);
        EXPECT_TRUE(screen.modes().originMode) << "the mode flag stays; only the screen's mirror is cleared";
        EXPECT_EQ(screen.cursorStyle(), full ? CursorStyle::blinkingBlock : CursorStyle::steadyBar);
        // The plain reset leaves the screen's own origin value on, and only the full reset clears
        // it.
        EXPECT_EQ(screen.originMode(), !full);
    }
}

TEST(ANSIScreenBuffersTest, ResetInTheAlternateScreenStaysThere)
{
    ANSIScreen screen(10, 3, 10);
    numberRows(screen);
    screen.enterAlternateScreen();
    write(screen, U"alt");
    // Even a full reset clears just the grid in use. The saved primary rows and the way back to
    // them have to survive.
    screen.fullReset();
    EXPECT_TRUE(screen.modes().usingAlternateScreen);
    EXPECT_EQ(gridText(screen), blanks(3));
    screen.exitAlternateScreen();
    EXPECT_EQ(gridText(screen), numbered(0, 3));
}

TEST(ANSIScreenBuffersTest, SnapshotSharesRowsButNeverChangesWithTheScreen)
{
    ANSIScreen screen(10, 3, 10);
    numberRows(screen);
    screen.setCursorPosition(1, 4);
    screen.setCursorVisible(false);
    ANSIScreen::Snapshot snapshot = screen.snapshot();
    EXPECT_EQ(snapshot.width, 10);
    EXPECT_EQ(snapshot.height, 3);
    EXPECT_EQ(snapshot.cursorRow, 1);
    EXPECT_EQ(snapshot.cursorCol, 4);
    EXPECT_FALSE(snapshot.cursorVisible);
    // The same identity means that the snapshot took the row without copying its cells.
    EXPECT_EQ(snapshot.cells[1].storageIdentity(), screen.row(1).storageIdentity());
    // Writing has to give the screen a row of its own first, or the X would appear in the snapshot
    // too. The cursor stood at column 4, which leaves two blanks after r1.
    write(screen, U"X");
    EXPECT_EQ(rowText(snapshot.cells[1]), "r1");
    EXPECT_EQ(rowText(screen.row(1)), "r1  X");
}
