// The screen against libvterm on short streams of the basic control functions: the same bytes on the
// same size must leave the same text and cursor, except where this terminal deliberately behaves as
// BBS software expects; those streams are listed with the reason and with our own expected text.

#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vterm.h>

#include <memory>
#include <optional>

namespace tavren {
namespace {

using actions_test::Lines;

// What both emulators are reduced to before comparison. Colours and other attributes are left out,
// so a stream that differs in those alone still passes.
struct Outcome {
    Lines text;
    int cursorRow = 0;
    int cursorCol = 0;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this overload by argument type. The bars around the rows make empty rows and
// leading blanks visible in a failure.
void PrintTo(const Outcome& o, std::ostream* out)
{
    *out << "cursor " << o.cursorRow << "," << o.cursorCol << " text";
    for (const std::string& line : o.text)
        *out << " |" << line << "|";
}

Outcome ours(int width, int height, const std::string& bytes)
{
    // No profile is passed, so the constructor's default applies; the FF entry below relies on
    // that being the board profile.
    ANSIScreen screen(width, height, 100);
    actions_test::feed(screen, bytes);
    return Outcome { actions_test::gridText(screen), screen.cursorRow(), screen.cursorCol() };
}

Outcome libvterm(int width, int height, const std::string& bytes)
{
    // The size goes in as rows, then columns, the reverse of ANSIScreen. The deleter frees the
    // terminal on return, and the screen and state obtained from it die with it, so everything is
    // copied into the outcome first.
    std::unique_ptr<VTerm, void (*)(VTerm*)> vt(vterm_new(height, width), vterm_free);
    vterm_set_utf8(vt.get(), 1);
    VTermScreen* screen = vterm_obtain_screen(vt.get());
    // The screen layer has to be obtained and reset before any input, because it holds the cells
    // that are read back below.
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt.get(), bytes.data(), bytes.size());
    Outcome outcome;
    for (int row = 0; row < height; ++row) {
        std::string line;
        for (int col = 0; col < width; ++col) {
            VTermScreenCell cell {};
            vterm_screen_get_cell(screen, VTermPos { row, col }, &cell);
            // An erased cell has 0 as its first code point and is read as a space. Later code
            // points of a cell are ignored, which is enough for streams of plain ASCII text;
            // combining marks would be lost here.
            actions_test::appendUtf8(line, cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]));
        }
        // Trims trailing blanks to match the rows of gridText. On a blank row the search gives
        // npos, and npos + 1 wraps to 0, so the whole line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        outcome.text.push_back(line);
    }
    VTermPos cursor {};
    // The position is zero-based, as in ANSIScreen. While a wrap is pending it stays on the last
    // column: "HT stops at the last column" ends at column 19 of 20, not at 20.
    vterm_state_get_cursorpos(vterm_obtain_state(vt.get()), &cursor);
    outcome.cursorRow = cursor.row;
    outcome.cursorCol = cursor.col;
    return outcome;
}

// One input for both emulators. A null differsBecause demands full agreement; otherwise ourText is
// the expectation and the cursor is not compared.
struct Stream {
    const char* name;
    int width;
    int height;
    std::string bytes;
    // Set for the prescribed differences: why, and the text this terminal shows instead.
    const char* differsBecause = nullptr;
    // Needs one entry for every row of the screen, blank ones included, since the whole list is
    // compared: FF on 3 rows lists "e" and two empty strings.
    Lines ourText = {};
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const Stream& c, std::ostream* out)
{
    *out << c.name << " (" << c.width << " x " << c.height << ", " << c.bytes.size() << " bytes)";
}

// Has no final line break, so on the four-row screens that use it nothing scrolls and the cursor
// stays on the last row. It must be defined above the table, whose entries are built from it
// during static initialisation.
const std::string fourLines = "aaaa\r\nbbbb\r\ncccc\r\ndddd";

// Literals are split after \x1b where a hex digit follows, as in ESC 7 or ESC D, because the
// escape would otherwise take that digit in. In "LF below the region" the line feed on row 4
// scrolls rows 1 and 2 and leaves the cursor on row 4, so x replaces the 4.
const Stream streams[] = {
    { "plain text wraps", 10, 4, "abcdefghijKLMNOPQRSTuvw" },
    { "wrapping scrolls the screen", 10, 3, "0123456789abcdefghijABCDEFGHIJxyz" },
    { "pending wrap then CR", 10, 3, "0123456789\rX" },
    { "pending wrap then LF", 10, 3, "0123456789\nX" },
    { "pending wrap then BS", 10, 3, "0123456789\bX" },
    { "CR LF BS HT", 20, 4, "ab\tc\bd\r\nx\ty\t\tz\r\n\b\bq" },
    { "HT stops at the last column", 20, 2, "\t\t\tX" },
    { "line feeds scroll at the bottom", 6, 3, "1\r\n2\r\n3\r\n4\r\n5" },
    { "cursor movements", 20, 6, "\x1b[3;5HA\x1b[2AB\x1b[5CC\x1b[1BD\x1b[3DE\x1b[99;99HF\x1b[HG\x1b[2;2fH" },
    { "movements clamp at the edges", 10, 4, "\x1b[99Ca\x1b[99Db\x1b[99Bc\x1b[99Ad" },
    { "CUF at the last column cancels the pending wrap", 10, 3, "0123456789\x1b[CX" },
    { "CHA and VPA", 20, 5, "\x1b[7Ga\x1b[3db\x1b[G\x1b[dc" },
    { "ED 0", 8, 4, fourLines + "\x1b[2;3H\x1b[J" },
    { "ED 1", 8, 4, fourLines + "\x1b[2;3H\x1b[1J" },
    { "ED 2", 8, 4, fourLines + "\x1b[2;3H\x1b[2Jx" },
    { "EL 0, 1, 2", 8, 4, fourLines + "\x1b[1;3H\x1b[K\x1b[2;3H\x1b[1K\x1b[3;3H\x1b[2K" },
    { "ECH", 8, 4, fourLines + "\x1b[2;2H\x1b[2X\x1b[3;3H\x1b[99X" },
    { "ICH", 10, 2, "abcdefghij\x1b[1;3H\x1b[2@XY\r\n0123456789\x1b[2;9H\x1b[5@" },
    { "DCH", 10, 2, "abcdefghij\x1b[1;3H\x1b[3P\r\n0123456789\x1b[2;2H\x1b[99P" },
    { "IL and DL", 8, 5, "1\r\n2\r\n3\r\n4\r\n5\x1b[2;1H\x1b[2L\x1b[4;1H\x1b[M" },
    { "IL and DL inside a region", 8, 6,
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[3;1H\x1b[L\x1b[4;1H\x1b[2M" },
    { "IL and DL outside the region do nothing", 8, 6,
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;4r\x1b[6;1H\x1b[L\x1b[1;1H\x1b[M" },
    { "SU and SD in a region", 8, 6, "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[2S\x1b[T" },
    { "SU and SD of the whole screen", 8, 4, fourLines + "\x1b[S\x1b[2T" },
    { "line feeds inside a region", 8, 6, "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;4r\x1b[4;1H\n\nx\n" },
    { "IND at the bottom margin and RI at the top margin", 8, 6,
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[5;1H\x1b"
        "D\x1b[2;1H\x1bM\x1bM" },
    { "DECSC and DECRC", 10, 4,
        "\x1b[2;3Hab\x1b"
        "7\x1b[4;1Hcd\x1b"
        "8ef" },
    { "DECSTBM homes the cursor", 10, 4, "\x1b[3;3H\x1b[2;3rX" },

    // Prescribed differences.
    { "DECAWM off", 10, 3, "\x1b[?7l0123456789XYZ",
        "the pending wrap happens whatever DECAWM says; autowrap only decides whether a wide character wraps "
        "before it is written",
        { "0123456789", "XYZ", "" } },
    { "IND and RI away from the margins", 8, 6,
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\x1b[2;5r\x1b[3;1H\x1b"
        "D\x1bM\x1bM",
        "ESC D and ESC M scroll the region wherever the cursor is, as boards use them",
        { "1", "", "", "3", "4", "6" } },
    { "LF below the region", 8, 5, "1\r\n2\r\n3\r\n4\r\n5\x1b[1;2r\x1b[4;1H\nx",
        "a line feed at or below the region's bottom scrolls the region", { "2", "", "3", "x", "5" } },
    { "CUU above the region and CUD below it", 8, 6, "\x1b[3;4r\x1b[1;1H\x1b[AX\x1b[6;1H\x1b[BY",
        "cursor up from above the region lands on its top, cursor down from below on its bottom",
        { "", "", "X", "Y", "", "" } },
    { "FF", 8, 3,
        "ab\r\ncd\x0c"
        "e",
        "form feed clears the screen and homes the cursor under the board profile", { "e", "", "" } },
};

class AgainstLibvterm : public ::testing::TestWithParam<Stream> { };

// Runs both emulators even for a listed difference, so that the list itself is tested too.
TEST_P(AgainstLibvterm, ShowsTheSameScreen)
{
    const Stream& s = GetParam();
    Outcome mine = ours(s.width, s.height, s.bytes);
    Outcome theirs = libvterm(s.width, s.height, s.bytes);
    if (s.differsBecause == nullptr) {
        EXPECT_EQ(mine, theirs);
        return;
    }
    EXPECT_EQ(mine.text, s.ourText) << s.differsBecause;
    // Keeps the list of differences current: an entry fails as soon as both terminals show the
    // same text, and then belongs among the plain streams.
    EXPECT_NE(mine.text, theirs.text) << "listed as a difference but libvterm agrees: " << s.differsBecause;
}

INSTANTIATE_TEST_SUITE_P(Streams, AgainstLibvterm, ::testing::ValuesIn(streams), actions_test::CaseName());

} // namespace
} // namespace tavren
