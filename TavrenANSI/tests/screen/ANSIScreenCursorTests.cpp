/*
 * Runs cursor and scroll region operations on a 20 by 10 screen and checks where they leave the
 * cursor, the region and the pending wrap. The simple moves sit in a table, and each of them gets
 * a new screen. Two ways of counting meet here: setCursorPosition and the results count from 0,
 * while setScrollRegion, setCursorColumn and setCursorRow take 1-based numbers. Writing into the
 * last column leaves the cursor there with a wrap pending, and the later tests follow what each
 * operation does to that state.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace tavren;

namespace {

// Wide enough for the tab stops 8 and 16 with columns left after the second: from column 17 a tab
// ends at 19.
constexpr int kWidth = 20;
constexpr int kHeight = 10;

// Start and expected positions are 0-based, so a region given as 3, 6 covers rows 2 to 5.
struct CursorCase {
    const char* name;
    int regionTop, regionBottom; // 1-based, as DECSTBM gives them; 0, 0 for the full screen
    bool originMode;
    int row, col;
    std::function<void(ANSIScreen&)> operation;
    int expectedRow, expectedCol;
};

void runCursorCase(const CursorCase& c)
{
    ANSIScreen screen(kWidth, kHeight, 100);
    if (c.regionTop > 0)
        screen.setScrollRegion(c.regionTop, c.regionBottom);
    // Reach the start position with origin mode still off, then switch it on.
    screen.setCursorPosition(c.row, c.col);
    // From here CUP counts rows from the region's top: with region 3, 6, row 1 lands on 2 + 1 = 3,
    // and the result is held between rows 2 and 5.
    screen.setOriginMode(c.originMode);
    c.operation(screen);
    EXPECT_EQ(screen.cursorRow(), c.expectedRow) << c.name;
    EXPECT_EQ(screen.cursorCol(), c.expectedCol) << c.name;
}

} // namespace

TEST(ANSIScreenCursorTest, MovesAndClamps)
{
    using S = ANSIScreen;
    // A vertical move ends at the region's limit even when it starts beyond it: CUU 5 from row 3
    // with the region's top at 5 goes down to 5, and CUD 1 from row 8 with its bottom at 5 goes up
    // to 5. The INT_MAX and INT_MIN cases need a value to be limited before it is added to a
    // position, as the sum could overflow an int.
    const CursorCase cases[] = {
        { "BS at column 0 stays", 0, 0, false, 3, 0, [](S& s) { s.backspace(); }, 3, 0 },
        { "BS", 0, 0, false, 3, 5, [](S& s) { s.backspace(); }, 3, 4 },
        { "HT to the next stop", 0, 0, false, 0, 3, [](S& s) { s.tab(); }, 0, 8 },
        { "HT from a stop", 0, 0, false, 0, 8, [](S& s) { s.tab(); }, 0, 16 },
        { "HT near the end stops at the last column", 0, 0, false, 0, 17, [](S& s) { s.tab(); }, 0, 19 },
        { "HT at the last column", 0, 0, false, 0, 19, [](S& s) { s.tab(); }, 0, 19 },
        { "CR", 0, 0, false, 4, 12, [](S& s) { s.carriageReturn(); }, 4, 0 },
        { "LF inside", 0, 0, false, 4, 12, [](S& s) { s.lineFeed(); }, 5, 12 },
        { "LF below the region scrolls, cursor stays", 3, 6, false, 8, 2, [](S& s) { s.lineFeed(); }, 8, 2 },
        { "LF at the bottom row", 0, 0, false, 9, 2, [](S& s) { s.lineFeed(); }, 9, 2 },
        { "CUP clamps", 0, 0, false, 0, 0, [](S& s) { s.setCursorPosition(99, -4); }, 9, 0 },
        { "CUP with huge values", 0, 0, false, 0, 0, [](S& s) { s.setCursorPosition(INT_MAX, INT_MAX); }, 9,
            19 },
        { "CUP in origin mode", 3, 6, true, 0, 0, [](S& s) { s.setCursorPosition(1, 1); }, 3, 1 },
        { "CUP in origin mode clamps to the region", 3, 6, true, 0, 0,
            [](S& s) { s.setCursorPosition(INT_MAX, 0); }, 5, 0 },
        { "CUP in origin mode, negative", 3, 6, true, 0, 0, [](S& s) { s.setCursorPosition(INT_MIN, 0); }, 2,
            0 },
        { "CUU stops at the region top", 3, 6, false, 4, 0, [](S& s) { s.moveCursorUp(5); }, 2, 0 },
        { "CUU above a region starting at row 5", 6, 9, false, 3, 0, [](S& s) { s.moveCursorUp(5); }, 5, 0 },
        { "CUU huge", 0, 0, false, 4, 0, [](S& s) { s.moveCursorUp(INT_MAX); }, 0, 0 },
        { "CUD stops at the region bottom", 3, 6, false, 4, 0, [](S& s) { s.moveCursorDown(INT_MAX); }, 5,
            0 },
        { "CUD below the region lands on its bottom", 3, 6, false, 8, 0, [](S& s) { s.moveCursorDown(1); }, 5,
            0 },
        { "CUF huge", 0, 0, false, 0, 5, [](S& s) { s.moveCursorForward(INT_MAX); }, 0, 19 },
        { "CUB huge", 0, 0, false, 0, 5, [](S& s) { s.moveCursorBack(INT_MAX); }, 0, 0 },
        { "counts of 0 or less move nothing", 3, 6, false, 8, 5,
            [](S& s) {
                // Row 8 is below the region and column 5 is not 0, so these calls must have no
                // effect at all: clamping would pull the row to 5, and CNL or CPL would set the
                // column to 0.
                s.moveCursorUp(0);
                s.moveCursorDown(-3);
                s.moveCursorForward(0);
                s.moveCursorBack(INT_MIN);
                s.cursorNextLine(0);
                s.cursorPrevLine(-1);
            },
            8, 5 },
        { "CHA is 1-based and clamps", 0, 0, false, 2, 5, [](S& s) { s.setCursorColumn(INT_MIN); }, 2, 0 },
        { "CHA", 0, 0, false, 2, 5, [](S& s) { s.setCursorColumn(3); }, 2, 2 },
        { "CHA past the end", 0, 0, false, 2, 5, [](S& s) { s.setCursorColumn(INT_MAX); }, 2, 19 },
        { "VPA ignores origin mode", 3, 6, true, 0, 0, [](S& s) { s.setCursorRow(1); }, 0, 0 },
        { "VPA clamps", 0, 0, false, 0, 4, [](S& s) { s.setCursorRow(INT_MAX); }, 9, 4 },
        { "CNL", 3, 6, false, 3, 7, [](S& s) { s.cursorNextLine(INT_MAX); }, 5, 0 },
        { "CPL", 3, 6, false, 4, 7, [](S& s) { s.cursorPrevLine(1); }, 3, 0 },
    };
    for (const CursorCase& c : cases)
        runCursorCase(c);
}

// Every cursor operation but clampCursor, saveCursor and the two region operations cancels a pending
// wrap, so a following character overwrites the last column instead of wrapping.
TEST(ANSIScreenCursorTest, PendingWrapIsCancelledByCursorOperations)
{
    using S = ANSIScreen;
    // Some entries leave the cursor where it is, such as CUP to the same cell or CUF at the last
    // column; the wrap has to go even then.
    const std::pair<const char*, std::function<void(S&)>> cancelling[] = {
        { "BS", [](S& s) { s.backspace(); } },
        { "HT", [](S& s) { s.tab(); } },
        { "CR", [](S& s) { s.carriageReturn(); } },
        { "LF", [](S& s) { s.lineFeed(); } },
        { "CUP", [](S& s) { s.setCursorPosition(0, kWidth - 1); } },
        { "CUU", [](S& s) { s.moveCursorUp(1); } },
        { "CUD", [](S& s) { s.moveCursorDown(1); } },
        { "CUF at the last column", [](S& s) { s.moveCursorForward(1); } },
        { "CUB", [](S& s) { s.moveCursorBack(1); } },
        { "CHA", [](S& s) { s.setCursorColumn(kWidth); } },
        { "VPA", [](S& s) { s.setCursorRow(1); } },
        { "CNL", [](S& s) { s.cursorNextLine(1); } },
        { "CPL", [](S& s) { s.cursorPrevLine(1); } },
        { "DECRC", [](S& s) { s.restoreCursor(); } },
    };
    const std::pair<const char*, std::function<void(S&)>> keeping[] = {
        { "clamp", [](S& s) { s.clampCursor(); } },
        { "DECSC", [](S& s) { s.saveCursor(); } },
        { "DECSTBM", [](S& s) { s.setScrollRegion(1, 5); } },
        { "region reset", [](S& s) { s.resetScrollRegion(); } },
    };
    auto pendingAfter = [](const std::function<void(S&)>& operation) {
        ANSIScreen screen(kWidth, kHeight, 100);
        screen.setCursorPosition(0, kWidth - 1);
        // Saved before the write, so the state DECRC brings back has no pending wrap.
        screen.saveCursor();
        screen.writeCharacter(U'x');
        // Without this check a screen that never sets the wrap would pass all the cancelling
        // cases.
        EXPECT_TRUE(screen.wrapPending());
        operation(screen);
        return screen.wrapPending();
    };
    for (const auto& [name, operation] : cancelling)
        EXPECT_FALSE(pendingAfter(operation)) << name;
    for (const auto& [name, operation] : keeping)
        EXPECT_TRUE(pendingAfter(operation)) << name;
}

TEST(ANSIScreenCursorTest, CursorForwardAtTheLastColumnMakesTheNextCharacterOverwrite)
{
    ANSIScreen screen(kWidth, kHeight, 100);
    screen.setCursorPosition(0, kWidth - 1);
    screen.writeCharacter(U'a');
    screen.moveCursorForward(1);
    screen.writeCharacter(U'b');
    // With the wrap still pending, b would have gone to row 1 and left a in place.
    EXPECT_EQ(screen.row(0)[kWidth - 1].character, U'b');
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_TRUE(screen.wrapPending());
}

TEST(ANSIScreenCursorTest, SaveAndRestore)
{
    ANSIScreen screen(kWidth, kHeight, 100);
    screen.setCursorPosition(7, 15);
    screen.setCurrentAttributes(testing_support::redOnBlue());
    screen.saveCursor();
    // Attributes and position both change after the save, so the checks below hold only if
    // restoreCursor brings them back.
    screen.setCurrentAttributes(TextAttributes::defaults());
    screen.setCursorPosition(0, 0);
    screen.setOriginMode(true);
    screen.restoreCursor();
    EXPECT_EQ(screen.cursorRow(), 7);
    EXPECT_EQ(screen.cursorCol(), 15);
    EXPECT_EQ(screen.currentAttributes(), testing_support::redOnBlue());
    EXPECT_TRUE(screen.originMode()) << "origin mode is not part of the saved cursor";
}

TEST(ANSIScreenCursorTest, ScrollRegion)
{
    // top and bottom are 1-based arguments, the expected pair is 0-based. Limits are held within 1
    // to 10, and a region of fewer than two rows is refused: 10, 11 comes down to 10, 10 and is
    // refused, while 9, 10 is accepted as rows 8 and 9.
    struct Case {
        int top, bottom;
        int expectedTop, expectedBottom;
    };
    // Starting from a region of rows 2-5 (0-based); a refused region leaves it.
    const Case cases[] = {
        { 5, 5, 2, 5 },
        { 10, 3, 2, 5 },
        { 0, 99, 0, 9 },
        { INT_MIN, INT_MAX, 0, 9 },
        { 1, 2, 0, 1 },
        { 10, 11, 2, 5 },
        { 9, 10, 8, 9 },
    };
    for (const Case& c : cases) {
        ANSIScreen screen(kWidth, kHeight, 100);
        // Differs from the full screen, so that a refused request can be told from a reset.
        screen.setScrollRegion(3, 6);
        // Row 4 lies outside some of the new regions, such as rows 0 to 1, and the cursor still
        // must not move.
        screen.setCursorPosition(4, 4);
        screen.setScrollRegion(c.top, c.bottom);
        EXPECT_EQ(screen.scrollTop(), c.expectedTop) << c.top << ";" << c.bottom;
        EXPECT_EQ(screen.scrollBottom(), c.expectedBottom) << c.top << ";" << c.bottom;
        EXPECT_EQ(screen.cursorRow(), 4) << "the region operation does not home the cursor";
    }
    ANSIScreen screen(kWidth, kHeight, 100);
    screen.setScrollRegion(3, 6);
    screen.resetScrollRegion();
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(screen.scrollBottom(), kHeight - 1);
}
