/*
 * Checks the commands that erase, insert and delete cells or lines on an ANSIScreen. A table of
 * cases runs through one helper, which builds a fresh screen, applies the edit and compares grid,
 * cursor and scrollback, so no case depends on another. A second test looks at the attributes of
 * the blanks that edits leave. The last keeps one screen throughout and relies on the order of its
 * steps to follow the pending wrap, the selection and the scrollback.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>

using namespace tavren;
using namespace tavren::testing_support;

namespace {

// A 6 x 5 screen of distinct rows, the cursor at row 2, column 3, region rows 1-3 when asked.
struct EditCase {
    const char* name;
    bool region;
    int cursorRow;
    std::function<void(ANSIScreen&)> edit;
    // Blanks at the end of a row are not shown, so "abc" stands for abc and three blanks, while
    // blanks before text are, as in "    ef".
    Lines expected;
};

void runEditCase(const EditCase& c)
{
    ANSIScreen screen(6, 5, 100);
    fillRows(screen, { U"aaaaaa", U"bbbbbb", U"abcdef", U"dddddd", U"eeeeee" });
    // setScrollRegion counts rows from 1 and the cursor counts from 0, so 2 to 4 means rows 1 to
    // 3. The cursor is placed afterwards, so the edit starts from the case's row whatever setting
    // the region does to it.
    if (c.region)
        screen.setScrollRegion(2, 4);
    screen.setCursorPosition(c.cursorRow, 3);
    c.edit(screen);
    EXPECT_EQ(gridText(screen), c.expected) << c.name;
    EXPECT_EQ(screen.cursorRow(), c.cursorRow) << c.name << ": editing never moves the cursor";
    EXPECT_EQ(screen.cursorCol(), 3) << c.name;
    // Lines pushed out by IL and DL, and the grid cleared by ED 2, are lost and do not enter the
    // scrollback.
    EXPECT_EQ(screen.scrollbackCount(), 0u) << c.name;
}

} // namespace

TEST(ANSIScreenEditingTest, EraseInsertAndDelete)
{
    using S = ANSIScreen;
    // The cursor cell belongs to both halves: with the cursor on d of "abcdef", mode 0 leaves
    // "abc" and mode 1 leaves "    ef". ICH 2 pushes e and f off the right edge and keeps d. IL
    // and DL work from the cursor row to the bottom margin, so IL 1 at row 2 moves abcdef to row
    // 3, drops dddddd and leaves eeeeee alone; with the cursor outside the region they do nothing.
    // Huge counts act like the room that is left.
    const EditCase cases[] = {
        { "ED 0", false, 2, [](S& s) { s.eraseDisplay(0); }, { "aaaaaa", "bbbbbb", "abc", "", "" } },
        { "ED 1", false, 2, [](S& s) { s.eraseDisplay(1); }, { "", "", "    ef", "dddddd", "eeeeee" } },
        { "ED 2", false, 2, [](S& s) { s.eraseDisplay(2); }, { "", "", "", "", "" } },
        { "ED 3 changes no cell", false, 2, [](S& s) { s.eraseDisplay(3); },
            { "aaaaaa", "bbbbbb", "abcdef", "dddddd", "eeeeee" } },
        { "EL 0", false, 2, [](S& s) { s.eraseLine(0); }, { "aaaaaa", "bbbbbb", "abc", "dddddd", "eeeeee" } },
        { "EL 1", false, 2, [](S& s) { s.eraseLine(1); },
            { "aaaaaa", "bbbbbb", "    ef", "dddddd", "eeeeee" } },
        { "EL 2", false, 2, [](S& s) { s.eraseLine(2); }, { "aaaaaa", "bbbbbb", "", "dddddd", "eeeeee" } },
        { "EL 7", false, 2, [](S& s) { s.eraseLine(7); },
            { "aaaaaa", "bbbbbb", "abcdef", "dddddd", "eeeeee" } },
        { "ECH 2", false, 2, [](S& s) { s.eraseChars(2); },
            { "aaaaaa", "bbbbbb", "abc  f", "dddddd", "eeeeee" } },
        { "ECH huge", false, 2, [](S& s) { s.eraseChars(INT_MAX); },
            { "aaaaaa", "bbbbbb", "abc", "dddddd", "eeeeee" } },
        { "ICH 2", false, 2, [](S& s) { s.insertChars(2); },
            { "aaaaaa", "bbbbbb", "abc  d", "dddddd", "eeeeee" } },
        { "ICH huge", false, 2, [](S& s) { s.insertChars(INT_MAX); },
            { "aaaaaa", "bbbbbb", "abc", "dddddd", "eeeeee" } },
        { "DCH 1", false, 2, [](S& s) { s.deleteChars(1); },
            { "aaaaaa", "bbbbbb", "abcef", "dddddd", "eeeeee" } },
        { "DCH huge", false, 2, [](S& s) { s.deleteChars(INT_MAX); },
            { "aaaaaa", "bbbbbb", "abc", "dddddd", "eeeeee" } },
        { "counts of 0 or less", false, 2,
            [](S& s) {
                // A count of 0 or less changes nothing and is not raised to 1, so a caller that
                // wants a default of 1 has to pass it.
                s.eraseChars(0);
                s.insertChars(-1);
                s.deleteChars(0);
                s.insertLines(0);
                s.deleteLines(INT_MIN);
            },
            { "aaaaaa", "bbbbbb", "abcdef", "dddddd", "eeeeee" } },
        { "IL in the region", true, 2, [](S& s) { s.insertLines(1); },
            { "aaaaaa", "bbbbbb", "", "abcdef", "eeeeee" } },
        { "IL huge", true, 2, [](S& s) { s.insertLines(INT_MAX); },
            { "aaaaaa", "bbbbbb", "", "", "eeeeee" } },
        { "DL in the region", true, 1, [](S& s) { s.deleteLines(1); },
            { "aaaaaa", "abcdef", "dddddd", "", "eeeeee" } },
        { "DL at the region's last row", true, 3, [](S& s) { s.deleteLines(1); },
            { "aaaaaa", "bbbbbb", "abcdef", "", "eeeeee" } },
        { "DL 5 with two rows to the margin", true, 2, [](S& s) { s.deleteLines(5); },
            { "aaaaaa", "bbbbbb", "", "", "eeeeee" } },
        { "IL above the region", true, 0, [](S& s) { s.insertLines(1); },
            { "aaaaaa", "bbbbbb", "abcdef", "dddddd", "eeeeee" } },
        { "DL below the region", true, 4, [](S& s) { s.deleteLines(1); },
            { "aaaaaa", "bbbbbb", "abcdef", "dddddd", "eeeeee" } },
        { "IL without a region", false, 3, [](S& s) { s.insertLines(2); },
            { "aaaaaa", "bbbbbb", "abcdef", "", "" } },
    };
    for (const EditCase& c : cases)
        runEditCase(c);
}

// Edits fill with blanks in the current attributes; a fresh grid holds plain blanks.
TEST(ANSIScreenEditingTest, BlanksCarryTheCurrentAttributes)
{
    using S = ANSIScreen;
    // The counts are chosen to leave blanks: DCH 5 empties the five-column row, and DL, SU and SD
    // with 3 replace the whole three-row grid.
    const std::pair<const char*, std::function<void(S&)>> edits[] = {
        { "ED 2", [](S& s) { s.eraseDisplay(2); } },
        { "EL 2", [](S& s) { s.eraseLine(2); } },
        { "ECH", [](S& s) { s.eraseChars(3); } },
        { "ICH", [](S& s) { s.insertChars(3); } },
        { "DCH", [](S& s) { s.deleteChars(5); } },
        { "IL", [](S& s) { s.insertLines(1); } },
        { "DL", [](S& s) { s.deleteLines(3); } },
        { "SU", [](S& s) { s.scrollUp(3); } },
        { "SD", [](S& s) { s.scrollDown(3); } },
    };
    const ScreenCell coloured { U' ', redOnBlue(), 0 };
    for (const auto& [name, edit] : edits) {
        ANSIScreen screen(5, 3, 100);
        // The grid is filled with letters before the colours are set, so a space found later can
        // only come from the edit.
        fillRows(screen, { U"xxxxx", U"yyyyy", U"zzzzz" });
        screen.setCursorPosition(0, 0);
        screen.setCurrentAttributes(redOnBlue());
        edit(screen);
        bool found = false;
        for (const ScreenRow& row : screen.cells())
            for (const ScreenCell& cell : row)
                if (cell.character == U' ') {
                    EXPECT_EQ(cell, coloured) << name;
                    found = true;
                }
        // Without this check an edit that left no blank at all would pass.
        EXPECT_TRUE(found) << name;
    }
    ANSIScreen fresh(5, 3, 100);
    fresh.setCurrentAttributes(redOnBlue());
    EXPECT_EQ(fresh.row(2)[4], ScreenCell::blank());
}

TEST(ANSIScreenEditingTest, ErasingKeepsThePendingWrapTheScrollbackAndRemovesTheSelectionOnlyForED)
{
    ANSIScreen screen(4, 2, 100);
    write(screen, U"abcdefgh");
    screen.lineFeed(); // "abcd" into the scrollback
    ASSERT_TRUE(screen.wrapPending() == false);
    screen.setCursorPosition(0, 3);
    screen.writeCharacter(U'z');
    ASSERT_TRUE(screen.wrapPending());

    // One row is in the scrollback, so buffer row 1 is screen row 0: the line edits below all act
    // on the selected row.
    screen.setSelection(TextSelection { { 1, 0 }, { 1, 2 } });
    screen.eraseLine(2);
    screen.eraseChars(2);
    screen.insertChars(1);
    screen.deleteChars(1);
    EXPECT_TRUE(screen.wrapPending());
    EXPECT_TRUE(screen.selection().has_value()) << "erasing a line leaves the selection";

    // The selection is made again for each pass because the pass before removed it. Mode 3 removes
    // it too, although it changes no cell.
    for (int mode : { 0, 1, 2, 3, 9 }) {
        screen.setSelection(TextSelection { { 1, 0 }, { 1, 2 } });
        screen.eraseDisplay(mode);
        EXPECT_FALSE(screen.selection().has_value()) << "ED " << mode;
    }
    EXPECT_TRUE(screen.wrapPending());
    EXPECT_EQ(scrollbackText(screen), (Lines { "abcd" }))
        << "ED 2 does not push the grid into the scrollback";
}
