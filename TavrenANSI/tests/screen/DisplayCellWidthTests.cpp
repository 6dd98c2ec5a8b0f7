/*
 * Checks the column width the terminal gives a character, and the separate test for zero width,
 * from three sides. A hand-written table pins widths on both sides of block edges, a sweep
 * compares the zero-width answer with the C library, and a second sweep ties the combined
 * single-cell test back to the two functions it must agree with. Width and zero width are separate
 * answers, so a caller needs both to know how far a character advances.
 */
#include "TavrenANSI/screen/DisplayCellWidth.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <locale.h>

using tavren::displayCellWidth;

TEST(DisplayCellWidthTest, Table)
{
    struct Case {
        char32_t character;
        int width;
        const char* why;
    };
    // Neighbouring code points sit on opposite sides of a range edge, so an edge moved by one
    // fails here. A regional indicator counts 1 because a flag is a pair of them: 1 + 1 gives the
    // two cells of the whole flag.
    const Case cases[] = {
        { U'A', 1, "ASCII" },
        { 0x00E9, 1, "Latin-1 letter" },
        { 0x10FF, 1, "last code point before the first wide block" },
        { 0x1100, 2, "Hangul Jamo, first of the wide blocks" },
        { 0x115F, 2, "last Hangul leading consonant" },
        { 0x1160, 1, "Hangul vowel filler is narrow" },
        { 0x231A, 2, "watch: emoji presentation outside the blocks" },
        { 0x2764, 1, "heavy heart alone has text presentation" },
        { 0x2E7F, 1, "before the CJK radicals" },
        { 0x3000, 2, "ideographic space" },
        { 0x303E, 2, "end of CJK symbols" },
        { 0x303F, 1, "half fill space, just past the block" },
        { 0x3040, 1, "unassigned gap before Hiragana" },
        { 0x3041, 2, "Hiragana" },
        { 0x4DC0, 1, "Yijing hexagrams between the blocks" },
        { 0x4E2D, 2, "CJK ideograph" },
        { 0xA4CF, 2, "end of Yi" },
        { 0xA4D0, 1, "Lisu" },
        { 0xAC00, 2, "Hangul syllable" },
        { 0xD7A4, 1, "past the Hangul syllables" },
        { 0xFE19, 2, "last vertical form" },
        { 0xFE1A, 1, "past the vertical forms" },
        { 0xFF21, 2, "fullwidth A" },
        { 0xFF61, 1, "halfwidth ideographic full stop" },
        { 0xFFE6, 2, "fullwidth won sign" },
        { 0x1F1E5, 2, "just before the regional indicators" },
        { 0x1F1E6, 1, "regional indicator A: half of a flag" },
        { 0x1F1FF, 1, "regional indicator Z" },
        { 0x1F200, 2, "square hiragana hoka, just past them" },
        { 0x1F600, 2, "grinning face" },
        { 0x1FAFF, 2, "end of the emoji blocks" },
        { 0x20000, 2, "CJK extension B" },
        { 0x3FFFE, 1, "past plane 3's last assignable" },
        { 0x110000, 1, "not a code point" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayCellWidth(c.character), c.width)
            << std::hex << static_cast<unsigned>(c.character) << " " << c.why;
}

// The zero-width rule is the host's: glibc's wcwidth under a UTF-8 locale gives 0 for exactly the
// characters isZeroWidth names, over every code point it gives a width for.
TEST(DisplayCellWidthTest, ZeroWidthAgreesWithTheHostsWcwidth)
{
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Must hold before the switch below: uselocale with a null locale just returns the current
    // one, and the sweep would then run under the wrong character tables.
    ASSERT_NE(utf8, static_cast<locale_t>(nullptr));
    // Changes the locale of the calling thread alone; the old one is kept so it can be put back.
    locale_t previous = uselocale(utf8);
    int disagreements = 0;
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        int width = wcwidth(static_cast<wchar_t>(c));
        // wcwidth returns -1 for characters it calls unprintable, which gives nothing to compare.
        if (width < 0)
            continue;
        // The count goes up for each mismatch, but just the first ten are printed, so a broken
        // table does not flood the log and the final check still shows the full total.
        if ((width == 0) != tavren::isZeroWidth(c) && ++disagreements <= 10)
            ADD_FAILURE() << std::hex << "U+" << static_cast<unsigned>(c) << " wcwidth " << width;
    }
    // The order matters: a locale must not be freed while the thread still uses it.
    uselocale(previous);
    freelocale(utf8);
    EXPECT_EQ(disagreements, 0);
}

// The table behind the print runs says what the two functions say, for the whole plane it covers.
TEST(DisplayCellWidthTest, SingleCellIsNeitherWideNorZeroWidth)
{
    for (char32_t c = 0; c < 0x20000; ++c) {
        // A wide character fails the first half and a combining mark the second, so true means
        // exactly one column.
        bool expected = displayCellWidth(c) == 1 && !tavren::isZeroWidth(c);
        ASSERT_EQ(tavren::isSingleCell(c), expected) << std::hex << static_cast<unsigned>(c);
    }
}
