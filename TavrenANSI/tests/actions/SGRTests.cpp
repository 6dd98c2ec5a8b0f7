#include "ActionsTestSupport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tavren {
namespace {

using actions_test::feed;

TextAttributes with(void (*change)(TextAttributes&))
{
    TextAttributes a = TextAttributes::defaults();
    change(a);
    return a;
}

struct SGRCase {
    const char* name;
    const char* bytes; // fed after a reset to the default attributes
    TextAttributes expected;
};

// Names the case in failure messages instead of dumping its bytes.
void PrintTo(const SGRCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each sequence starts from the default attributes; the expectations name every field that changes.
const SGRCase sgrCases[] = {
    { "bold after reset", "\x1b[0;1m", with([](TextAttributes& a) { a.bold = true; }) },
    { "bold with default foreground", "\x1b[39;1m", with([](TextAttributes& a) {
         a.foreground = TerminalColor::defaultColor();
         a.bold = true;
     }) },
    { "flags on", "\x1b[1;2;3;4;5;7;8;9m", with([](TextAttributes& a) {
         a.bold = a.dim = a.italic = a.underline = a.blink = a.reverse = a.hidden = a.strikethrough = true;
     }) },
    { "6 is blink", "\x1b[6m", with([](TextAttributes& a) { a.blink = true; }) },
    { "flags off", "\x1b[1;2;3;4;5;7;8;9m\x1b[23;24;25;27;28;29;22m", TextAttributes::defaults() },
    { "21 turns bold and dim off, not double underline", "\x1b[1;2m\x1b[21m", TextAttributes::defaults() },
    { "palette 30-37 and 40-47", "\x1b[31;44m", with([](TextAttributes& a) {
         a.foreground = TerminalColor::palette(1);
         a.background = TerminalColor::palette(4);
     }) },
    { "bright 90-97 and 100-107 select 8-15", "\x1b[97;104m", with([](TextAttributes& a) {
         a.foreground = TerminalColor::palette(15);
         a.background = TerminalColor::palette(12);
     }) },
    { "bright ends", "\x1b[90;107m", with([](TextAttributes& a) {
         a.foreground = TerminalColor::palette(8);
         a.background = TerminalColor::palette(15);
     }) },
    { "39 and 49 give the default colour", "\x1b[31;41m\x1b[39;49m", with([](TextAttributes& a) {
         a.foreground = TerminalColor::defaultColor();
         a.background = TerminalColor::defaultColor();
     }) },
    { "38;5 palette", "\x1b[38;5;196m",
        with([](TextAttributes& a) { a.foreground = TerminalColor::palette(196); }) },
    { "48:5 palette", "\x1b[48:5:17m",
        with([](TextAttributes& a) { a.background = TerminalColor::palette(17); }) },
    { "38;5 index clamped", "\x1b[38;5;300m",
        with([](TextAttributes& a) { a.foreground = TerminalColor::palette(255); }) },
    { "38;5 without index: the 5 is blink", "\x1b[38;5m", with([](TextAttributes& a) { a.blink = true; }) },
    { "38 alone", "\x1b[38m", TextAttributes::defaults() },
    { "38 with an unknown kind: the kind is read as a code", "\x1b[38;4m",
        with([](TextAttributes& a) { a.underline = true; }) },
    { "semicolon direct colour, offset 2", "\x1b[38;2;255;128;0m",
        with([](TextAttributes& a) { a.foreground = TerminalColor::rgb(255, 128, 0); }) },
    { "colon direct colour skips the colour space, offset 3", "\x1b[38:2:0:255:128:0m",
        with([](TextAttributes& a) { a.foreground = TerminalColor::rgb(255, 128, 0); }) },
    { "colon form with an empty colour space", "\x1b[48:2::1:2:3m",
        with([](TextAttributes& a) { a.background = TerminalColor::rgb(1, 2, 3); }) },
    // Sub-parameters after a colon belong to their code and are never read as codes of their own.
    { "colon form too short: its sub-parameters are skipped", "\x1b[1m\x1b[38:2:255:0:0m",
        with([](TextAttributes& a) { a.bold = true; }) },
    { "colon form too short, nothing trailing", "\x1b[38:2:255m", TextAttributes::defaults() },
    { "underline colour is skipped whole", "\x1b[1;3m\x1b[58:2::10:20:30m", with([](TextAttributes& a) {
         a.bold = true;
         a.italic = true;
     }) },
    { "underline style 4:3 is underline, not italic", "\x1b[4:3m",
        with([](TextAttributes& a) { a.underline = true; }) },
    { "4:0 is underline off and resets nothing else", "\x1b[1;4m\x1b[4:0m",
        with([](TextAttributes& a) { a.bold = true; }) },
    { "codes after a sub-parameter group still apply", "\x1b[58:5:3;1m\x1b[4:1:9;7m",
        with([](TextAttributes& a) {
            a.bold = true;
            a.underline = true;
            a.reverse = true;
        }) },
    { "semicolon form too short: 2 turns dim on", "\x1b[48;2;10;20m",
        with([](TextAttributes& a) { a.dim = true; }) },
    { "components clamped", "\x1b[38;2;999;256;7m",
        with([](TextAttributes& a) { a.foreground = TerminalColor::rgb(255, 255, 7); }) },
    { "codes after a direct colour still apply", "\x1b[38;2;1;2;3;1;44m", with([](TextAttributes& a) {
         a.foreground = TerminalColor::rgb(1, 2, 3);
         a.bold = true;
         a.background = TerminalColor::palette(4);
     }) },
    { "empty SGR resets", "\x1b[1;31m\x1b[m", TextAttributes::defaults() },
    { "unknown codes ignored", "\x1b[10;26;50;60;98;108;99999999999m", TextAttributes::defaults() },
};

class SGR : public ::testing::TestWithParam<SGRCase> { };

TEST_P(SGR, ChangesTheCurrentAttributes)
{
    ANSIScreen screen(80, 24, 100);
    feed(screen, GetParam().bytes);
    EXPECT_TRUE(screen.currentAttributes() == GetParam().expected) << GetParam().bytes + 1;
}

INSTANTIATE_TEST_SUITE_P(Table, SGR, ::testing::ValuesIn(sgrCases), actions_test::CaseName());

// Without recorded separators (an action built by hand rather than parsed) the form is guessed from the
// length and from a zero colour space.
TEST(SGRWithoutSeparators, GuessesTheDirectColourForm)
{
    struct Case {
        ANSIParams params;
        TerminalColor expected;
    } cases[] = {
        { { 38, 2, 9, 8, 7 }, TerminalColor::rgb(9, 8, 7) }, // fewer than 6 left: offset 2
        { { 38, 2, 0, 9, 8, 7 }, TerminalColor::rgb(9, 8, 7) }, // a zero colour space: offset 3
        { { 38, 2, 9, 8, 7, 1 }, TerminalColor::rgb(9, 8, 7) }, // otherwise offset 2
    };
    for (const Case& c : cases) {
        ANSIScreen screen(80, 24, 100);
        screen.applySGR(c.params, ANSISeparators());
        EXPECT_TRUE(screen.currentAttributes().foreground == c.expected);
    }
}

// Lists of small values are read from their inline form, longer or larger ones from the wide form: the
// same codes give the same attributes either way (an unknown code past 65535 makes a list wide).  Inline
// lists without colons go through a table of what each code does; every code up to past the last one
// that means something is tried alone, on attributes with every flag and colour set, and after a reset.
TEST(SGRWideLists, ReadLikeInlineOnes)
{
    std::vector<std::string> lists
        = { "38;5;200;48;5;17;1;3;4", "0;1;2;3;4;5;7;8;9", "38;2;1;2;3;48;2;0;4;5;6", "38:2::10:20:30",
              "48:5:99", "4:0;4:3", "58:2::1:2:3;31", "1;22;3;23;4;24;5;25;7;27;8;28;9;29", "90;107",
              "39;49;21", "38;5;300;48;5;65535", "48;5;7;38;9", "38;6;1", "107;38;5;0;48;5;255;0" };
    for (int code = 0; code <= 110; ++code) {
        lists.push_back("1;2;3;4;5;7;8;9;38;5;10;48;5;20;" + std::to_string(code));
        lists.push_back("0;" + std::to_string(code));
    }
    for (std::string_view list : lists) {
        SCOPED_TRACE(std::string(list));
        ANSIParser parser;
        const std::vector<ANSIAction> narrow = parser.feed("\x1b[" + std::string(list) + "m");
        const std::vector<ANSIAction> wide = parser.feed("\x1b[" + std::string(list) + ";70000m");
        ASSERT_EQ(narrow.size(), 1u);
        ASSERT_EQ(wide.size(), 1u);
        ASSERT_NE(narrow[0].get<ANSIAction::Sgr>()->params.narrowValues(), nullptr);
        ASSERT_EQ(wide[0].get<ANSIAction::Sgr>()->params.narrowValues(), nullptr);
        ANSIScreen a(80, 24, 100);
        ANSIScreen b(80, 24, 100);
        a.setCurrentAttributes(TextAttributes::withColors(ANSIColorIndex::cyan, ANSIColorIndex::red, true));
        b.setCurrentAttributes(a.currentAttributes());
        a.processActions(narrow);
        b.processActions(wide);
        EXPECT_TRUE(a.currentAttributes() == b.currentAttributes());
    }
}

TEST(SGRApplied, PrintedCellsCarryTheAttributesAndBlanksTheCurrentOnes)
{
    ANSIScreen screen(10, 3, 100);
    feed(screen, "\x1b[1;31mA\x1b[0mB\x1b[44m\x1b[K");
    EXPECT_TRUE(screen.row(0)[0].attributes
        == TextAttributes::withColors(ANSIColorIndex::red, ANSIColorIndex::black, true));
    EXPECT_TRUE(screen.row(0)[1].attributes == TextAttributes::defaults());
    EXPECT_TRUE(screen.row(0)[5].attributes.background == TerminalColor::palette(4));
}

} // namespace
} // namespace tavren
