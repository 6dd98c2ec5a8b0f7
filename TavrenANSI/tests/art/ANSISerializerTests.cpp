/*
 * Checks how a cell grid is turned into art bytes and how its colours are reduced to a chosen
 * depth. The helpers fill a blank grid and set the options; the serializer then writes an initial
 * reset, the characters, and an SGR only where attributes change. The report that comes with the
 * bytes counts cells whose colours were reduced and characters that were substituted. The last
 * test calls the colour reduction directly, without writing any bytes, and compares grids instead.
 */
#include "TavrenANSI/art/ANSISerializer.h"

#include "ArtTestSupport.h"

#include <gtest/gtest.h>

using namespace tavren;
using namespace tavren::test;
using Options = ANSISerializer::Options;

namespace {

TextAttributes colours(TerminalColor foreground, TerminalColor background)
{
    TextAttributes a;
    a.foreground = foreground;
    a.background = background;
    return a;
}

// Palette 0 is also the background in force after a reset, so the serializer writes just 1;31 for
// this style.
TextAttributes boldRed()
{
    TextAttributes a = colours(TerminalColor::palette(1), TerminalColor::palette(0));
    a.bold = true;
    return a;
}

// A grid of the given size with text written into row `row` from column 0.
CellGrid gridWith(
    int width, int height, std::initializer_list<std::tuple<int, int, char32_t, TextAttributes>> cells)
{
    // Cells that are not listed stay blank. Those at the end of a row and the rows below the last
    // text are left out of the output.
    CellGrid grid(width, height, ScreenCell::blank());
    for (const auto& [row, col, c, attributes] : cells)
        grid.setCell(row, col, c, attributes);
    return grid;
}

// The other options keep their defaults, which the cases below rely on: code page 437 and no
// trailing line breaks.
Options withDepth(ANSISerializer::ColorDepth depth, bool ice = false)
{
    Options options;
    options.colorDepth = depth;
    options.iceColors = ice;
    return options;
}

} // namespace

TEST(ANSISerializer, WritesTheShortestChanges)
{
    using Depth = ANSISerializer::ColorDepth;
    const TextAttributes plain = TextAttributes::defaults();
    struct Case {
        const char* name;
        CellGrid grid;
        Options options;
        std::string bytes;
        ANSISerializer::Report report;
    };
    // The two line breaks expected for the blank grid come from this option, not from its three
    // rows, which write nothing.
    Options twoBreaks;
    twoBreaks.trailingLineBreaks = 2;
    // The report's first number counts cells, not colours: a cell with RGB in both foreground and
    // background gives 1. At 256 colours, grey 128 becomes 244, as 8 + 10 * (244 - 232) = 128, and
    // pure red becomes 196, as 16 + 36 * 5. With iCE colours, background 9 becomes blink plus 9 -
    // 8 = 1, written 5;41. After a full row followed by a blank one, the space lands on the blank
    // row whether a terminal wraps at once or waits for the next character, and CR LF then leads
    // to the third row.
    const Case cases[] = {
        { "blank grid", CellGrid(4, 3, ScreenCell::blank()), twoBreaks, "\x1b[0m\r\n\r\n", {} },
        { "plain text", gridWith(80, 25, { { 0, 0, U'H', plain }, { 0, 1, U'I', plain } }), {}, "\x1b[0mHI",
            {} },
        { "bold red then plain",
            gridWith(10, 2, { { 0, 0, U'a', plain }, { 0, 1, U'b', boldRed() }, { 0, 2, U'c', plain } }), {},
            "\x1b[0ma\x1b[1;31mb\x1b[0mc", {} },
        { "rows end in CR LF but the last", gridWith(10, 5, { { 0, 0, U'a', plain }, { 2, 1, U'b', plain } }),
            {}, "\x1b[0ma\r\n\r\n b", {} },
        { "bright foreground at 16 colours",
            gridWith(4, 1, { { 0, 0, U'x', colours(TerminalColor::palette(9), TerminalColor::palette(0)) } }),
            {}, "\x1b[0m\x1b[91mx", {} },
        { "bright foreground at true colour",
            gridWith(4, 1, { { 0, 0, U'x', colours(TerminalColor::palette(9), TerminalColor::palette(0)) } }),
            withDepth(Depth::trueColor), "\x1b[0m\x1b[91mx", {} },
        { "bright background",
            gridWith(4, 1, { { 0, 0, U'x', colours(TerminalColor::palette(7), TerminalColor::palette(9)) } }),
            {}, "\x1b[0m\x1b[101mx", {} },
        { "bright background as iCE colour",
            gridWith(4, 1, { { 0, 0, U'x', colours(TerminalColor::palette(7), TerminalColor::palette(9)) } }),
            withDepth(Depth::colors16, true), "\x1b[0m\x1b[5;41mx", {} },
        { "RGB to 16 colours counts the cell once",
            gridWith(4, 1,
                { { 0, 0, U'x', colours(TerminalColor::rgb(250, 10, 10), TerminalColor::rgb(1, 2, 3)) } }),
            {}, "\x1b[0m\x1b[91mx", { 1, 0 } },
        { "256-colour entry to 16 colours",
            gridWith(
                4, 1, { { 0, 0, U'x', colours(TerminalColor::palette(21), TerminalColor::palette(0)) } }),
            {}, "\x1b[0m\x1b[94mx", { 1, 0 } },
        { "RGB to 256 colours",
            gridWith(4, 1,
                { { 0, 0, U'x',
                    colours(TerminalColor::rgb(128, 128, 128), TerminalColor::rgb(255, 0, 0)) } }),
            withDepth(Depth::colors256), "\x1b[0m\x1b[38;5;244;48;5;196mx", { 1, 0 } },
        { "RGB kept at true colour",
            gridWith(4, 1,
                { { 0, 0, U'x', colours(TerminalColor::rgb(1, 2, 3), TerminalColor::defaultColor()) } }),
            withDepth(Depth::trueColor), "\x1b[0m\x1b[38;2;1;2;3;49mx", {} },
        { "full row relies on the wrap",
            gridWith(3, 3,
                { { 0, 0, U'a', plain }, { 0, 1, U'b', plain }, { 0, 2, U'c', plain },
                    { 1, 0, U'd', plain } }),
            {}, "\x1b[0mabcd", {} },
        { "blank row after a full one takes the wrap with a space",
            gridWith(2, 3, { { 0, 0, U'a', boldRed() }, { 0, 1, U'b', boldRed() }, { 2, 0, U'c', plain } }),
            {}, "\x1b[0m\x1b[1;31mab\x1b[0m \r\nc", {} },
        { "emoji replaced in code page 437",
            gridWith(4, 1, { { 0, 0, U'\U0001F600', plain }, { 0, 1, U'\u2588', plain } }), {},
            "\x1b[0m:D\xDB", { 0, 1 } },
    };
    const ANSISerializer serializer;
    for (const Case& c : cases) {
        auto result = serializer.serializeWithReport(c.grid, c.options);
        EXPECT_EQ(text(result.bytes), c.bytes) << c.name;
        // The emoji becomes the two characters ":D" but counts as one substitution.
        EXPECT_EQ(result.report, c.report) << c.name;
        // The call without a report has to give the same bytes as the one with it.
        EXPECT_EQ(serializer.serialize(c.grid, c.options), result.bytes) << c.name;
    }
}

// UTF-8 can carry both characters as they are, so the report has to stay at zero.
TEST(ANSISerializer, WritesUTF8WithoutSubstitutions)
{
    Options utf8;
    utf8.encoding = ANSISerializer::Encoding::utf8;
    CellGrid grid = gridWith(4, 1,
        { { 0, 0, U'\U0001F600', TextAttributes::defaults() },
            { 0, 1, U'\u00E9', TextAttributes::defaults() } });
    auto result = ANSISerializer().serializeWithReport(grid, utf8);
    EXPECT_EQ(text(result.bytes), "\x1b[0m\U0001F600\u00E9");
    EXPECT_EQ(result.report, ANSISerializer::Report {});
}

TEST(ANSISerializer, WritesTheMarksOfACellAfterItsCharacterInUTF8Only)
{
    // Marks are kept by the row, not by the cell, so this grid is built from a ScreenRow instead
    // of through gridWith.
    std::vector<ScreenCell> cells(3, ScreenCell::blank());
    cells[0].character = U'e';
    cells[1].character = U'!';
    ScreenRow row(cells);
    // The mark is attached to column 0 and takes no column of its own, so "!" stays in column 1.
    // The blank third cell is not written.
    row.appendMark(0, U'\u0301');
    const CellGrid grid(std::vector<ScreenRow> { row });
    Options utf8;
    utf8.encoding = ANSISerializer::Encoding::utf8;
    EXPECT_EQ(text(ANSISerializer().serialize(grid, utf8)), "\x1b[0me\u0301!");
    // Code page 437 has no combining marks: the base character is written alone.
    EXPECT_EQ(text(ANSISerializer().serialize(grid)), "\x1b[0me!");
}

// A joiner left in a cell drops the character after it, never the escape or line break we write.
TEST(ANSISerializer, JoinerCannotSwallowOurOwnSequences)
{
    const TextAttributes plain = TextAttributes::defaults();
    // The joiner in column 1 drops the laptop in column 2. The one in column 3 is followed by a
    // colour change and the one in column 5 by the end of the row, so r and z both survive, along
    // with the sequences before them.
    CellGrid grid = gridWith(8, 2,
        { { 0, 0, U'\U0001F468', plain }, { 0, 1, U'\u200D', plain }, { 0, 2, U'\U0001F4BB', plain },
            { 0, 3, U'\u200D', plain }, { 0, 4, U'r', boldRed() }, { 0, 5, U'\u200D', boldRed() },
            { 1, 0, U'z', plain } });
    EXPECT_EQ(text(ANSISerializer().serialize(grid)), "\x1b[0m*\x1b[1;31mr\r\n\x1b[0mz");
}

// Reduction has to leave characters, pictures, the grid's size and untouched cells as they were.
TEST(ANSISerializer, NormalizedGridReducesColoursOnly)
{
    CellGrid grid(3, 2, ScreenCell::blank());
    grid.setCell(0, 0, U'x', colours(TerminalColor::rgb(250, 10, 10), TerminalColor::palette(12)));
    grid.setCell(1, 2, U'y', colours(TerminalColor::palette(200), TerminalColor::defaultColor()));
    const CellImage tile { 7, 1, 2 };
    // A cell with a blank character and a picture: its colours are reduced like those of a cell
    // with text.
    grid.setCell(1, 0,
        ScreenCell { U' ', colours(TerminalColor::rgb(0, 0, 250), TerminalColor::palette(0)), 0 }, tile);

    // True colour can express every colour here, so the grid must come back equal, palette entries
    // and default colours included.
    EXPECT_EQ(ANSISerializer::normalizedGrid(grid, withDepth(ANSISerializer::ColorDepth::trueColor)), grid);

    CellGrid reduced
        = ANSISerializer::normalizedGrid(grid, withDepth(ANSISerializer::ColorDepth::colors16, true));
    // RGB 250, 10, 10 is nearest to bright red, 9. Background 12 is bright, so with iCE colours it
    // becomes 12 - 8 = 4 and the blink flag carries the brightness.
    TextAttributes first = colours(TerminalColor::palette(9), TerminalColor::palette(4));
    first.blink = true;
    EXPECT_EQ(*reduced.cell(0, 0), (ScreenCell { U'x', first, 0 }));
    // The default colour is kept as such and not turned into a palette entry.
    EXPECT_EQ(reduced.cell(1, 2)->attributes.background, TerminalColor::defaultColor());
    // Entry 200 is 16 + 36 * 5 + 6 * 0 + 4, which gives the RGB value noted here; the nearest of
    // the 16 colours is bright magenta.
    EXPECT_EQ(reduced.cell(1, 2)->attributes.foreground, TerminalColor::palette(13)); // 255, 0, 215
    EXPECT_EQ(*reduced.cell(0, 1), ScreenCell::blank());
    EXPECT_EQ(reduced.image(1, 0), tile); // pictures stay with their cells
    // A bright foreground keeps its index, since iCE colours affect backgrounds alone.
    EXPECT_EQ(reduced.cell(1, 0)->attributes.foreground, TerminalColor::palette(12));
    EXPECT_EQ(reduced.width(), 3);
    EXPECT_EQ(reduced.height(), 2);
}
