// The rules of the modern profile for shell programs, each beside what the board profile keeps.

#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using actions_test::Lines;

struct ProfileCase {
    const char* name;
    std::string bytes;
    Lines modern; // the first rows under `modern`
    Lines classic; // the same rows under `bbsClassic`
    int modernCursorCol = -1; // -1: not looked at
};

Lines firstRows(const ANSIScreen& screen, std::size_t count)
{
    Lines lines = actions_test::gridText(screen);
    lines.resize(count);
    return lines;
}

const ProfileCase profileCases[] = {
    { "a combining mark joins the letter before it", "cafe\xCC\x81!", { "cafe\xCC\x81!" },
        { "cafe\xCC\x81!" }, 5 },
    { "marks, ZWJ, variation selector, ZWSP and BOM take no cell",
        "a\xCC\xA3\xCC\x87"
        "b\xE2\x80\x8D"
        "c\xEF\xB8\x8F"
        "d\xE2\x80\x8B"
        "e\xEF\xBB\xBF"
        "|",
        { "a\xCC\xA3\xCC\x87"
          "b\xE2\x80\x8D"
          "c\xEF\xB8\x8F"
          "d\xE2\x80\x8B"
          "e\xEF\xBB\xBF"
          "|" },
        { "a\xCC\xA3\xCC\x87"
          "b\xE2\x80\x8D"
          "c\xEF\xB8\x8F"
          "d\xE2\x80\x8B"
          "e",
            "\xEF\xBB\xBF|" },
        6 },
    // The cursor sits on the last cell with the wrap pending; the mark still belongs to that cell.
    { "a mark at the last column joins it",
        "123456789e\xCC\x81"
        "x",
        { "123456789e\xCC\x81", "x" }, { "123456789e", "\xCC\x81x" } },
    { "a mark after a wide character joins it", "\xE4\xB8\xAD\xCC\x81x", { "\xE4\xB8\xAD\xCC\x81 x" },
        { "\xE4\xB8\xAD\xCC\x81x" }, 3 },
    { "a mark after the cursor moved has nothing to join", "ab\x1b[5G\xCC\x81x", { "ab  x" },
        { "ab  \xCC\x81x" } },
    { "a mark after a scroll has nothing to join", "\x1b[4;1He\n\xCC\x81x", { "", "", "e", " x" },
        { "", "", "e", " \xCC\x81x" } },
    { "overwriting a cell drops its marks", "e\xCC\x81\rx", { "x" }, { "x\xCC\x81" } },
    { "inserted and deleted cells carry the marks along", "ae\xCC\x81z\r\x1b[2@\x1b[4C\x1b[P",
        { "  ae\xCC\x81" }, { "  aez" } },
    { "DEC line drawing in G0", "\x1b(0lqk\x1b(Bx", { "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90x" }, { "lqkx" } },
    { "DEC line drawing in G1 through SO and SI", "\x1b)0a\x0ex~\x0fx", { "a\xE2\x94\x82\xC2\xB7x" },
        { "ax~x" } },
    // Each restore puts the cursor back on column 0, so the second character overwrites the first.
    { "DECRC restores the sets DECSC saved",
        "\x1b(0\x1b"
        "7\x1b(Bq\x1b"
        "8q",
        { "\xE2\x94\x80" }, { "q" } },
    { "DECRC restores the shift DECSC saved",
        "\x1b)0\x0e\x1b"
        "7\x0fx\x1b"
        "8x",
        { "\xE2\x94\x82" }, { "x" } },
    { "a reset returns to ASCII",
        "\x1b(0\x1b"
        "cq",
        { "q" }, { "q" } },
    { "escapes with intermediates print nothing", "\x1b%G\x1b F\x1b#8\x1b-Ax", { "x" }, { "x" } },
};

class ProfileRules : public ::testing::TestWithParam<ProfileCase> { };

TEST_P(ProfileRules, ModernForShellsClassicAsTheBoardsExpect)
{
    const ProfileCase& c = GetParam();
    ANSIScreen modern(10, 4, 10, TerminalProfile::modern);
    ANSIScreen classic(10, 4, 10, TerminalProfile::bbsClassic);
    actions_test::feed(modern, c.bytes);
    actions_test::feed(classic, c.bytes);
    EXPECT_EQ(firstRows(modern, c.modern.size()), c.modern);
    EXPECT_EQ(firstRows(classic, c.classic.size()), c.classic);
    if (c.modernCursorCol >= 0) {
        EXPECT_EQ(modern.cursorCol(), c.modernCursorCol);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRules, ::testing::ValuesIn(profileCases), actions_test::CaseName());

// VT100 and xterm home the cursor when origin mode changes, to the region's top when it is set.
TEST(OriginMode, HomesTheCursorUnderModernOnly)
{
    for (TerminalProfile profile : { TerminalProfile::modern, TerminalProfile::bbsClassic }) {
        ANSIScreen screen(20, 10, 10, profile);
        actions_test::feed(screen, "\x1b[3;8r\x1b[6;6H\x1b[?6h");
        bool modern = profile == TerminalProfile::modern;
        EXPECT_EQ(screen.cursorRow(), modern ? 2 : 5);
        EXPECT_EQ(screen.cursorCol(), modern ? 0 : 5);
        actions_test::feed(screen, "\x1b[2;4H\x1b[?6l");
        EXPECT_EQ(screen.cursorRow(), modern ? 0 : 3);
        EXPECT_EQ(screen.cursorCol(), modern ? 0 : 3);
    }
}

} // namespace
} // namespace tavren
