#include "TavrenANSI/screen/ANSIScreen.h"

#include "BuffersTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

// `scrollback` lines "s0" ... in the scrollback and "g0" ... "g<height - 1>" on the screen.
void fillBuffer(ANSIScreen& screen, int scrollback)
{
    for (int i = 0; i < scrollback; ++i) {
        screen.setCursorPosition(0, 0);
        for (char c : "s" + std::to_string(i))
            screen.writeCharacter(static_cast<char32_t>(c));
        screen.scrollUp();
    }
    for (int r = 0; r < screen.height(); ++r) {
        screen.setCursorPosition(r, 0);
        for (char c : "g" + std::to_string(r))
            screen.writeCharacter(static_cast<char32_t>(c));
    }
}

// A scrollback of `lines` rows and an empty screen of `height` rows below them.
void scrollOff(ANSIScreen& screen, const std::vector<std::u32string>& lines)
{
    writeLines(screen, lines);
    for (int i = 0; i < screen.height(); ++i) {
        screen.carriageReturn();
        screen.lineFeed();
    }
}

} // namespace

TEST(ANSIScreenViewTest, UserScrollingStaysWithinTheScrollback)
{
    ANSIScreen screen(20, 24, 100);
    fillBuffer(screen, 5);
    ASSERT_EQ(screen.scrollbackCount(), 5u);
    screen.setHasNewOutputBelow(true);
    screen.userScrollUp(100);
    EXPECT_EQ(screen.scrollOffset(), 5);
    EXPECT_TRUE(screen.isScrolledBack());
    screen.userScrollDown(2);
    EXPECT_EQ(screen.scrollOffset(), 3);
    EXPECT_TRUE(screen.hasNewOutputBelow()) << "only reaching the live screen clears the badge";
    screen.userScrollUp(INT_MAX); // saturates instead of overflowing
    EXPECT_EQ(screen.scrollOffset(), 5);
    screen.userScrollDown(100);
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_FALSE(screen.hasNewOutputBelow());
    EXPECT_FALSE(screen.isScrolledBack());

    screen.userScrollUp(4);
    screen.setHasNewOutputBelow(true);
    screen.scrollToBottom();
    EXPECT_EQ(screen.scrollOffset(), 0);
    EXPECT_FALSE(screen.hasNewOutputBelow());
}

TEST(ANSIScreenViewTest, DisplayRowsAndRowMappingFollowTheOffset)
{
    struct Case {
        int scrollback, height, offset;
        std::string firstRow, lastRow;
        std::size_t rows;
    };
    const Case cases[] = {
        { 5, 24, 0, "g0", "g23", 24 },
        { 5, 24, 3, "s2", "g20", 24 }, // scrollback rows 2 to 4, then screen rows 0 to 20
        { 5, 24, 5, "s0", "g18", 24 },
        { 30, 10, 25, "s5", "s14", 10 },
        // An offset beyond the scrollback (left by a direct assignment) shows what there is above it.
        { 5, 4, 7, "s0", "s1", 2 },
        { 5, 4, 9, "g0", "g3", 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.scrollback) + "/" + std::to_string(c.height) + " at "
            + std::to_string(c.offset));
        ANSIScreen screen(20, c.height, 100);
        fillBuffer(screen, c.scrollback);
        screen.setScrollOffset(c.offset);
        ANSIScreen::Rows rows = screen.displayRows();
        ASSERT_EQ(rows.size(), c.rows);
        EXPECT_EQ(rowText(rows.front()), c.firstRow);
        EXPECT_EQ(rowText(rows.back()), c.lastRow);
        EXPECT_EQ(screen.totalBufferRows(), c.scrollback + c.height);
        // View row d names buffer row S - offset + d, and back again while it is in view.
        for (int d = 0; d < c.height; ++d) {
            int b = screen.displayRowToBufferRow(d);
            EXPECT_EQ(b, c.scrollback - c.offset + d);
            EXPECT_EQ(screen.bufferRowToDisplayRow(b), d);
        }
        EXPECT_FALSE(screen.bufferRowToDisplayRow(screen.displayRowToBufferRow(-1))) << "just above the view";
        EXPECT_FALSE(screen.bufferRowToDisplayRow(screen.displayRowToBufferRow(c.height))) << "just below";
    }
}

TEST(ANSIScreenViewTest, LiveViewIsTheGridItselfAndBufferRowsEndAtTheBuffer)
{
    ANSIScreen screen(20, 4, 100);
    fillBuffer(screen, 3);
    EXPECT_EQ(&screen.displayRows().front(), &screen.row(0));
    EXPECT_EQ(bufferRowText(screen, 0), "s0");
    EXPECT_EQ(bufferRowText(screen, 3), "g0");
    EXPECT_EQ(bufferRowText(screen, 6), "g3");
    EXPECT_FALSE(screen.bufferRow(7));
    EXPECT_FALSE(screen.bufferRow(-1));
}

TEST(ANSIScreenViewTest, SelectedTextRunsAcrossScrollbackAndScreenInEitherDirection)
{
    ANSIScreen screen(12, 4, 100);
    // The first line wraps: a wrapped line copies as two lines, as it is stored.
    writeLines(screen, { U"first line of text", U"ab  cd   ", U"", U"third" });
    // Buffer rows: 0 "first line o" and 1 "f text" in the scrollback; 2 "ab  cd", 3 "", 4 "third" and 5 ""
    // on the screen.
    ASSERT_EQ(bufferRowText(screen, 4), "third");
    ASSERT_GE(screen.scrollbackCount(), 2u);
    struct Case {
        TextSelection selection;
        std::string text;
    };
    const Case cases[] = {
        { { { 0, 6 }, { 1, 3 } }, "line o\nf te" },
        { { { 1, 3 }, { 0, 6 } }, "line o\nf te" }, // made backwards: the same text
        { { { 1, 2 }, { 2, 1 } }, "text\nab" }, // from the scrollback onto the screen
        { { { 2, 0 }, { 2, 11 } }, "ab  cd" }, // inner spaces stay, trailing ones go
        { { { 2, 4 }, { 4, 2 } }, "cd\n\nthi" }, // an empty row between text rows stays
        { { { 4, 0 }, { 7, 11 } }, "third" }, // trailing blank rows give no LFs
        { { { 5, 0 }, { 7, 11 } }, "" },
        { { { 2, 1 }, { 2, 1 } }, "b" },
        { { { 2, 2 }, { 2, 3 } }, "" }, // only spaces
        { { { 6, 0 }, { 40, 11 } }, "" }, // rows past the buffer give no lines
        { { { 4, 3 }, { 40, 11 } }, "rd" },
    };
    for (const Case& c : cases) {
        screen.setSelection(c.selection);
        EXPECT_EQ(screen.selectedText(), c.text) << describeSelection(c.selection);
    }
    screen.clearSelection();
    EXPECT_FALSE(screen.selection());
    EXPECT_EQ(screen.selectedText(), "");
}

TEST(ANSIScreenViewTest, SelectedTextIsUtf8AndStopsAtTheScreenWidth)
{
    ANSIScreen screen(6, 2, 100, TerminalProfile::modern);
    write(screen, U"中é😀");
    screen.setSelection(TextSelection { { 0, 0 }, { 0, 5 } });
    // The second half of a wide character is a space, kept inside the line.
    EXPECT_EQ(screen.selectedText(), "中 é😀");

    // A scrollback row wider than the screen is copied only up to the screen's last column.
    ANSIScreen narrowed(10, 2, 100);
    writeLines(narrowed, { U"0123456789" });
    narrowed.carriageReturn();
    narrowed.lineFeed();
    narrowed.resize(4, 2);
    ASSERT_EQ(narrowed.scrollback()[0].size(), 10);
    narrowed.setSelection(TextSelection { { 0, 2 }, { 0, 9 } });
    EXPECT_EQ(narrowed.selectedText(), "23");
}

TEST(ANSIScreenViewTest, UnderModernSelectionAndSnapshotKeepTheMarksOfEachCell)
{
    ANSIScreen screen(8, 1, 10, TerminalProfile::modern);
    write(screen, U"cafe\u0301!");
    ASSERT_EQ(screen.cursorCol(), 5);
    screen.setSelection(TextSelection { { 0, 3 }, { 0, 4 } });
    EXPECT_EQ(screen.selectedText(), "e\xCC\x81!");
    EXPECT_EQ(screen.snapshotGrid().rows()[0].text(3), U"e\u0301");
}

TEST(ANSIScreenViewTest, SelectWordTakesTheRunAroundTheClickedCell)
{
    ANSIScreen screen(30, 3, 100);
    writeLines(screen, { U"short", U"", U"" }); // "short" scrolls into the scrollback
    screen.setCursorPosition(2, 0);
    write(screen, U"ls  foo.bar[2](x)  end");
    screen.setCursorPosition(2, 26);
    screen.writeCharacter(U'\0');
    screen.writeCharacter(U'z');
    // Buffer row 0 is "short" as wide as the screen; row 3 is the screen's last row.
    struct Case {
        CellPosition click;
        int startCol, endCol;
    };
    const Case cases[] = {
        { { 3, 4 }, 4, 16 }, // first character of the dotted name
        { { 3, 10 }, 4, 16 }, // a bracket inside it
        { { 3, 16 }, 4, 16 }, { { 3, 2 }, 2, 3 }, // the spaces between two words, and nothing else
        { { 3, 19 }, 19, 21 },
        { { 3, 26 }, 22, 26 }, // a clicked NUL is a blank and takes the spaces before it
        { { 3, 27 }, 27, 27 }, // a NUL ends a word
        { { 3, 24 }, 22, 25 }, // spaces stop at the NUL
        { { 0, 2 }, 0, 4 }, { { 0, 99 }, 5, 29 }, // past the end of the row: around its last cell
    };
    for (const Case& c : cases) {
        screen.selectWord(c.click);
        ASSERT_TRUE(screen.selection()) << c.click.row << "," << c.click.col;
        EXPECT_EQ(describeSelection(screen.selection()),
            describeSelection(TextSelection { { c.click.row, c.startCol }, { c.click.row, c.endCol } }))
            << c.click.row << "," << c.click.col;
    }
    screen.clearSelection();
    screen.selectWord(CellPosition { 9, 0 });
    EXPECT_FALSE(screen.selection()) << "outside the buffer";
}

TEST(ANSIScreenViewTest, SelectWordOnAShortScrollbackRowUsesThatRowsLength)
{
    ANSIScreen screen(10, 2, 100);
    writeLines(screen, { U"abc def" });
    screen.carriageReturn();
    screen.lineFeed();
    screen.resize(20, 2); // the scrollback row stays 10 wide
    ASSERT_EQ(screen.scrollback()[0].size(), 10);
    screen.selectWord(CellPosition { 0, 15 });
    EXPECT_EQ(describeSelection(screen.selection()), "0,7-0,9");
    screen.selectWord(CellPosition { 0, 5 });
    EXPECT_EQ(describeSelection(screen.selection()), "0,4-0,6");
}

TEST(ANSIScreenViewTest, SnapshotGridAndLoadExchangeTheLiveScreen)
{
    ANSIScreen screen(6, 3, 100);
    scrollOff(screen, { U"old" });
    numberRows(screen);
    screen.setCurrentAttributes(redOnBlue());
    CellGrid grid = screen.snapshotGrid();
    EXPECT_EQ(grid.width(), 6);
    EXPECT_EQ(grid.height(), 3);
    EXPECT_EQ(rowsText(grid.rows()), (Lines { "r0", "r1", "r2" }));

    CellGrid other(8, 2, ScreenCell::blank());
    other.setCell(1, 7, U'Q', redOnBlue());
    screen.setSelection(TextSelection { { 0, 0 }, { 0, 1 } });
    int announcements = 0;
    auto subscription = screen.subscribe([&](const ANSIScreen::Change& change) {
        ++announcements;
        EXPECT_TRUE(change.contains(ANSIScreen::Field::contents));
        EXPECT_EQ(screen.width(), 8) << "announced once the grid is loaded";
    });
    screen.load(other);
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(screen.width(), 8);
    EXPECT_EQ(screen.height(), 2);
    EXPECT_EQ(screen.snapshotGrid(), other);
    EXPECT_EQ(screen.cursorRow(), 0);
    EXPECT_EQ(screen.cursorCol(), 0);
    EXPECT_FALSE(screen.wrapPending());
    EXPECT_EQ(screen.currentAttributes(), TextAttributes::defaults());
    EXPECT_EQ(scrollbackText(screen).front(), "old") << "the scrollback stays";
    EXPECT_FALSE(screen.selection()) << "removed by the resize";

    // The loaded grid and the screen do not share changes.
    screen.writeCharacter(U'x');
    EXPECT_EQ(other(0, 0), ScreenCell::blank());
}
