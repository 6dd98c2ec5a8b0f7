/*
 * Checks what printing a character does to an ANSIScreen: the cell written, the cursor, the
 * pending wrap, scrolling and the selection. Filling the last column leaves the cursor there with
 * the wrap pending, and the next character carries the wrap out; wide characters and repeated ones
 * are tested against that same rule. Repeats with huge counts are compared with a second screen
 * that has its shortcuts off and writes every character.
 */
#include "TavrenANSI/screen/ANSIScreen.h"

#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

using namespace tavren;
using namespace tavren::testing_support;

TEST(ANSIScreenWritingTest, EightyCharactersLeaveTheWrapPendingAndTheNextOneWraps)
{
    for (bool autowrap : { true, false }) {
        ANSIScreen screen(80, 3, 100);
        TerminalModes modes;
        modes.autowrap = autowrap;
        screen.setModes(modes);
        // On the bottom row the wrap has to scroll: the blank top row enters the scrollback and
        // the row of a's moves up to row 1. Both passes expect the same, so autowrap off does not
        // stop this wrap.
        screen.setCursorPosition(2, 0);
        write(screen, std::u32string(80, U'a'));
        EXPECT_EQ(screen.cursorCol(), 79);
        EXPECT_TRUE(screen.wrapPending());
        screen.writeCharacter(U'b');
        EXPECT_EQ(gridText(screen), (Lines { "", std::string(80, 'a'), "b" })) << "autowrap " << autowrap;
        EXPECT_EQ(screen.cursorCol(), 1);
        EXPECT_FALSE(screen.wrapPending());
        EXPECT_EQ(screen.scrollbackCount(), 1u) << "the wrap on the bottom row scrolled";
    }
}

TEST(ANSIScreenWritingTest, WrittenCellsCarryTheCurrentAttributes)
{
    ANSIScreen screen(10, 2, 100);
    screen.setCurrentAttributes(redOnBlue());
    screen.writeCharacter(U'x');
    EXPECT_EQ(screen.row(0)[0], (ScreenCell { U'x', redOnBlue(), 0 }));
    EXPECT_EQ(screen.row(0)[1], ScreenCell::blank());
    EXPECT_EQ(screen.lastPrintedChar(), U'x');
}

TEST(ANSIScreenWritingTest, WideCharacters)
{
    struct Case {
        const char* name;
        TerminalProfile profile;
        bool autowrap;
        int startCol;
        Lines expected;
        int row, col;
        bool pending;
    };
    const char32_t wide = 0x4E2D;
    // In the modern profile the character needs two cells. From column 3 it takes 3 and 4 and the
    // cursor goes to 5. At column 9 of 10 only one cell is left, so it wraps first and leaves
    // column 9 blank; with autowrap off it stays there in one cell. From column 8 it fills 8 and
    // 9, and the cursor waits on 9 with the wrap pending. The classic profile gives it one cell,
    // so column 9 is enough.
    const Case cases[] = {
        { "modern, middle of the row", TerminalProfile::modern, true, 3, { "...\xE4\xB8\xAD", "" }, 0, 5,
            false },
        { "modern, last column wraps first", TerminalProfile::modern, true, 9,
            { ".........", "\xE4\xB8\xAD" }, 1, 2, false },
        { "modern, autowrap off: written alone", TerminalProfile::modern, false, 9,
            { ".........\xE4\xB8\xAD", "" }, 0, 9, true },
        { "modern, one before last fills the row", TerminalProfile::modern, true, 8,
            { "........\xE4\xB8\xAD", "" }, 0, 9, true },
        { "classic takes one cell", TerminalProfile::bbsClassic, true, 9, { ".........\xE4\xB8\xAD", "" }, 0,
            9, true },
    };
    for (const Case& c : cases) {
        ANSIScreen screen(10, 2, 100, c.profile);
        TerminalModes modes;
        modes.autowrap = c.autowrap;
        screen.setModes(modes);
        write(screen, std::u32string(static_cast<std::size_t>(c.startCol), U'.'));
        screen.writeCharacter(wide);
        EXPECT_EQ(gridText(screen), c.expected) << c.name;
        EXPECT_EQ(screen.cursorRow(), c.row) << c.name;
        EXPECT_EQ(screen.cursorCol(), c.col) << c.name;
        EXPECT_EQ(screen.wrapPending(), c.pending) << c.name;
    }
}

TEST(ANSIScreenWritingTest, SecondHalfOfAWideCharacterIsABlankInTheCurrentAttributes)
{
    ANSIScreen screen(10, 2, 100, TerminalProfile::modern);
    screen.setCurrentAttributes(redOnBlue());
    screen.writeCharacter(0x1F600);
    EXPECT_EQ(screen.row(0)[1], (ScreenCell { U' ', redOnBlue(), 0 }));
}

// A flag is two regional indicators; the shell's wcwidth counts one cell for each, and so do we.
TEST(ANSIScreenWritingTest, AFlagTakesTwoCellsAsTheShellCountsIt)
{
    ANSIScreen screen(10, 2, 100, TerminalProfile::modern);
    write(screen, U"\U0001F1E9\U0001F1EAx");
    EXPECT_EQ(screen.cursorCol(), 3);
    EXPECT_EQ(screen.row(0)[2].character, U'x');
}

TEST(ANSIScreenWritingTest, RepeatLastCharacterWrapsLikeWriting)
{
    ANSIScreen screen(80, 3, 100);
    // The A goes to column 78, the first repeat to 79, and the other two wrap to row 1, which
    // leaves the cursor on column 2. Counts of 0 or less then write nothing.
    screen.setCursorPosition(0, 78);
    screen.writeCharacter(U'A');
    screen.repeatLastChar(3);
    EXPECT_EQ(gridText(screen), (Lines { std::string(78, ' ') + "AA", "AA", "" }));
    screen.repeatLastChar(0);
    screen.repeatLastChar(INT_MIN);
    EXPECT_EQ(screen.cursorCol(), 2);
}

TEST(ANSIScreenWritingTest, WritingIntoTheSelectionRemovesItWritingBesideItKeepsIt)
{
    ANSIScreen screen(10, 4, 100);
    for (int i = 0; i < 6; ++i)
        screen.lineFeed(); // three rows of scrollback, so buffer rows differ from screen rows
    ASSERT_EQ(screen.scrollbackCount(), 3u);
    const TextSelection selection { { 5, 6 }, { 4, 2 } }; // screen rows 1-2, made backwards

    struct Case {
        int row, col;
        bool kept;
    };
    // In reading order the selection runs from row 1, column 2 to row 2, column 6, both ends
    // included. Columns 1 and 7 lie just outside it, while row 1, column 9 is inside because the
    // first row is selected to its end.
    const Case cases[] = { { 1, 1, true }, { 1, 2, false }, { 2, 6, false }, { 2, 7, true }, { 1, 9, false },
        { 0, 5, true }, { 3, 0, true } };
    for (const Case& c : cases) {
        screen.setSelection(selection);
        screen.setCursorPosition(c.row, c.col);
        screen.writeCharacter(U'x');
        EXPECT_EQ(screen.selection().has_value(), c.kept) << c.row << "," << c.col;
    }
}

// The count form of REP skips whole periods once they can change nothing more; with the shortcut off
// every character is written.  Both must leave the same screen.
TEST(ANSIScreenWritingTest, HugeRepeatCountsMatchTheSlowForm)
{
    struct Case {
        const char* name;
        int width, height, maxScrollback;
        TerminalProfile profile;
        bool autowrap;
        char32_t character;
        int regionTop, regionBottom; // 1-based; 0 for the full screen
        int cursorRow;
        bool selection;
    };
    const Case cases[] = {
        { "narrow, full screen", 7, 3, 4, TerminalProfile::bbsClassic, true, U'z', 0, 0, 0, true },
        { "wide on an odd width", 7, 3, 4, TerminalProfile::modern, true, 0x4E2D, 0, 0, 1, true },
        { "wide, autowrap off", 7, 3, 4, TerminalProfile::modern, false, 0x4E2D, 0, 0, 2, false },
        { "wide on one column", 1, 3, 2, TerminalProfile::modern, true, 0x4E2D, 0, 0, 0, false },
        { "cursor below the region", 6, 5, 3, TerminalProfile::bbsClassic, true, U'q', 2, 3, 4, true },
        { "partial region", 6, 5, 3, TerminalProfile::bbsClassic, true, U'q', 2, 4, 1, true },
        { "no scrollback", 5, 3, 0, TerminalProfile::bbsClassic, true, U'k', 0, 0, 0, false },
    };
    for (const Case& c : cases) {
        // The counts end at different points of a row: on the narrow screen of width 7 they leave
        // remainders of 2, 3, 5 and 0, so a shortcut that skipped part of a period would leave the
        // cursor in the wrong place.
        for (int count : { 5000, 5001, 5003, 77777 }) {
            SCOPED_TRACE(std::string(c.name) + ", count " + std::to_string(count));
            auto prepare = [&](ANSIScreen& screen) {
                TerminalModes modes;
                modes.autowrap = c.autowrap;
                screen.setModes(modes);
                numberRows(screen);
                screen.lineFeed();
                if (c.regionTop > 0)
                    screen.setScrollRegion(c.regionTop, c.regionBottom);
                screen.setCursorPosition(c.cursorRow, 0);
                // This is the character that repeatLastChar repeats. It is written before the
                // selection is made, since writing into a selection removes it.
                screen.writeCharacter(c.character);
                if (c.selection)
                    screen.setSelection(TextSelection { { 0, 0 }, { 2, 3 } });
                ANSIScreenTestAccess::setSearchMatches(screen, { { 0, 0, 1 }, { 1, 0, 1 }, { 3, 1, 1 } }, 1);
                screen.setScrollOffset(1);
            };
            ANSIScreen fast(c.width, c.height, c.maxScrollback, c.profile);
            ANSIScreen slow(c.width, c.height, c.maxScrollback, c.profile);
            slow.setShortcutsEnabled(false);
            prepare(fast);
            prepare(slow);
            fast.repeatLastChar(count);
            slow.repeatLastChar(count);
            expectSameState(fast, slow);
        }
    }
}

TEST(ANSIScreenWritingTest, LargestRepeatCountFinishesAndEqualsAnySettledCount)
{
    ANSIScreen fast(80, 24, 100);
    ANSIScreen slow(80, 24, 100);
    slow.setShortcutsEnabled(false);
    for (ANSIScreen* screen : { &fast, &slow }) {
        screen->writeCharacter(U'#');
    }
    fast.repeatLastChar(INT_MAX);
    // 2^31 characters in all leave the cursor on column 2^31 mod 80 = 48 of a screen and scrollback full
    // of '#'; a slow count with the same remainder that fills them reaches the same state.
    slow.repeatLastChar(80 * 200 + (INT_MAX % 80));
    expectSameState(fast, slow);
}
