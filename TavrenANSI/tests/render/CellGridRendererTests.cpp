/*
 * Draws rows of cells through the renderer in two ways and checks the result. Tests about colour
 * and coverage paint into an image and count pixels, while tests about how the work is split into
 * calls paint into a spy and read what it recorded. Both ways use an inset of 8, and apart from
 * the narrow-font case cells are 8 by 16, so column c of row 0 starts at x = 8 + 8 * c and y = 8.
 * The image is filled with a marker colour first, which makes cells the renderer left alone
 * countable.
 */
#include "PaintSpy.h"
#include "RenderTestSupport.h"

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace tavren::testing;
using Metrics = CellGridRenderer::Metrics;

class CellGridRendererTest : public ::testing::Test {
protected:
    RendererFont font = vgaFont();
    PaletteColors palette { ANSIPalette::tavren() };

    // The grid is as tall as the number of rows given, and the image includes the inset on all
    // sides. A null font pointer selects the fixture's font. Another font is only borrowed for the
    // call, and the cell size follows it.
    QImage render(const std::vector<ScreenRow>& rows, int width, bool blinkPhase = true, bool ice = false,
        const RendererFont* withFont = nullptr)
    {
        const RendererFont& f = withFont ? *withFont : font;
        Metrics m(width, static_cast<int>(rows.size()), f, 8);
        QImage image(m.totalSize().toSize(), QImage::Format_RGB32);
        // The renderer leaves the default background unpainted, so without this fill those pixels
        // would be undefined.
        image.fill(surface);
        QPainter painter(&image);
        CellGridRenderer::draw(
            rows, width, static_cast<int>(rows.size()), painter, m, f, palette, blinkPhase, ice);
        return image;
    }

    // Draws with the blink phase visible and iCE colours off. What is drawn is added to the
    // records the device already holds, so a test that counts calls needs a new device.
    void spy(PaintSpy& device, const std::vector<ScreenRow>& rows, int width)
    {
        Metrics m(width, static_cast<int>(rows.size()), font, 8);
        QPainter painter(&device);
        CellGridRenderer::draw(
            rows, width, static_cast<int>(rows.size()), painter, m, font, palette, true, false);
        painter.end();
    }

    // The cell at column c of row 0 in an image drawn with 8 by 16 cells.
    static QRectF cellRect(int c) { return QRectF(8 + 8 * c, 8, 8, 16); }
    static QRectF topHalf(int c) { return QRectF(8 + 8 * c, 8, 8, 8); }
    static QRectF bottomHalf(int c) { return QRectF(8 + 8 * c, 16, 8, 8); }
};

TEST_F(CellGridRendererTest, EqualBackgroundsMergeIntoOneRectangleAndEntryZeroIsLeftUnpainted)
{
    TextAttributes red;
    red.background = TerminalColor::palette(1);
    // Columns 2 to 4 are red, so a merged rectangle starts at 8 + 2 * 8 = 24 and is 3 * 8 = 24
    // wide. Three separate rectangles would fail the count below even though the pixels would look
    // the same.
    std::vector<ScreenCell> cells(8, cell(U' '));
    for (int c = 2; c <= 4; ++c)
        cells[static_cast<std::size_t>(c)] = cell(U' ', red);
    // A direct colour equal to entry 0 is not painted either.
    TextAttributes directBlack;
    directBlack.background = TerminalColor::rgb(0, 0, 0);
    cells[6] = cell(U' ', directBlack);
    std::vector<ScreenRow> rows { ScreenRow(cells) };

    PaintSpy device;
    spy(device, rows, 8);
    ASSERT_EQ(device.rects.size(), 1u);
    EXPECT_EQ(device.rects[0], QRectF(24, 8, 24, 16));

    QImage image = render(rows, 8);
    EXPECT_EQ(countPixels(image, QRectF(24, 8, 24, 16), qRgb(160, 0, 0)), 24 * 16);
    EXPECT_EQ(countPixels(image, cellRect(1), surface.rgb()), 8 * 16);
    // Column 6 has an explicit black background, yet the surface shows through, because the
    // comparison is made on the resolved colour and not on how it was given.
    EXPECT_EQ(countPixels(image, cellRect(6), surface.rgb()), 8 * 16);
}

TEST_F(CellGridRendererTest, GlyphAndBackgroundColoursFollowTheAttributes)
{
    // A lower half block shows the background in its top half and the glyph colour in its bottom half.
    auto attrs = [](auto change) {
        TextAttributes a;
        change(a);
        return a;
    };
    const QRgb unpainted = surface.rgb();
    // The blink phase is true in the visible half of the blink. The top colour is the background
    // and the bottom colour is the glyph, each expected over its whole half of the cell.
    struct Case {
        const char* name;
        TextAttributes attributes;
        bool blinkPhase;
        bool ice;
        QRgb top;
        QRgb bottom;
    };
    const Case cases[] = {
        { "plain", {}, true, false, unpainted, qRgb(192, 192, 192) },
        { "reverse", attrs([](auto& a) { a.reverse = true; }), true, false, qRgb(192, 192, 192),
            qRgb(0, 0, 0) },
        { "dim", attrs([](auto& a) { a.dim = true; }), true, false, unpainted, qRgb(96, 96, 96) },
        { "bold brightens", attrs([](auto& a) {
             // Bold moves the foreground from entry 1, which is (160, 0, 0), to its bright partner
             // (255, 0, 0).
             a.bold = true;
             a.foreground = TerminalColor::palette(1);
         }),
            true, false, unpainted, qRgb(255, 0, 0) },
        { "blue background", attrs([](auto& a) { a.background = TerminalColor::palette(4); }), true, false,
            qRgb(0, 0, 160), qRgb(192, 192, 192) },
        { "hidden", attrs([](auto& a) {
             // A background is set so that hiding shows: the glyph's half must take on the same
             // green and not the surface colour.
             a.hidden = true;
             a.background = TerminalColor::palette(2);
         }),
            true, false, qRgb(0, 160, 0), qRgb(0, 160, 0) },
        { "blink, visible half", attrs([](auto& a) { a.blink = true; }), true, false, unpainted,
            qRgb(192, 192, 192) },
        { "blink, hidden half", attrs([](auto& a) { a.blink = true; }), false, false, unpainted, unpainted },
        { "iCE: blink is a bright background", attrs([](auto& a) {
             // The phase is the hidden half on purpose. With iCE on, the glyph must stay visible,
             // since blink now only brightens the background.
             a.blink = true;
             a.background = TerminalColor::palette(1);
         }),
            false, true, qRgb(255, 0, 0), qRgb(192, 192, 192) },
        { "iCE leaves high backgrounds", attrs([](auto& a) {
             // Entry 9 is already bright and has to stay as it is, with no second step upwards.
             a.blink = true;
             a.background = TerminalColor::palette(9);
         }),
            false, true, qRgb(255, 0, 0), qRgb(192, 192, 192) },
    };
    for (const Case& c : cases) {
        QImage image = render({ rowOf(U"\u2584", c.attributes) }, 1, c.blinkPhase, c.ice);
        // Each half is 8 by 8, so 64 means that every pixel of it has the colour.
        EXPECT_EQ(countPixels(image, topHalf(0), c.top), 64) << c.name;
        EXPECT_EQ(countPixels(image, bottomHalf(0), c.bottom), 64) << c.name;
    }
}

TEST_F(CellGridRendererTest, BlockElementsFillTheirRectanglesAndShadesTheirQuarterSquares)
{
    const char32_t blocks[] = { U'\u2588', U'\u2580', U'\u2584', U'\u258C', U'\u2590', U'\u2596', U'\u2597',
        U'\u2598', U'\u259D' };
    const QRgb glyph = qRgb(192, 192, 192);
    for (char32_t block : blocks) {
        QImage image = render({ rowOf(std::u32string(1, block)) }, 1);
        // The rectangle is asked for at (8, 8), where the image has cell 0, so it can be used
        // directly as a pixel area.
        QRectF expected = *CellGridRenderer::blockRect(block, 8, 8, 8, 16);
        int area = static_cast<int>(expected.width() * expected.height());
        EXPECT_EQ(countPixels(image, expected, glyph), area) << std::hex << uint32_t(block);
        // The first count proves that the rectangle is full. The same number over the whole cell
        // proves that nothing was painted outside it.
        EXPECT_EQ(countPixels(image, cellRect(0), glyph), area) << std::hex << uint32_t(block);
    }
    struct Shade {
        char32_t character;
        int squares;
    };
    for (Shade shade : { Shade { U'\u2591', 4 }, Shade { U'\u2592', 8 }, Shade { U'\u2593', 14 } }) {
        QImage image = render({ rowOf(std::u32string(1, shade.character)) }, 1);
        // A square is 2 by 4 pixels, so the shades light 32, 64 and 112 of the cell's 128 pixels.
        EXPECT_EQ(countPixels(image, cellRect(0), glyph), shade.squares * 2 * 4)
            << std::hex << uint32_t(shade.character);
        // The light shade's first square is the cell's top-left quarter square.
        EXPECT_EQ(countPixels(image, QRectF(8, 8, 2, 4), glyph), 8);
    }
    // The dark shade leaves the square (2, 1) open.
    QImage dark = render({ rowOf(U"\u2593") }, 1);
    // Column 2 and row 1 of the squares lie at an offset of 2 * 2 = 4 and 1 * 4 = 4 inside the
    // cell.
    EXPECT_EQ(countPixels(dark, QRectF(8 + 4, 8 + 4, 2, 4), surface.rgb()), 8);
}

TEST_F(CellGridRendererTest, AsciiRunsOfEqualAttributesAreOneTextEach)
{
    TextAttributes bold;
    bold.bold = true;
    std::vector<ScreenCell> cells;
    for (char32_t c : std::u32string(U"Hello"))
        cells.push_back(cell(c));
    cells.push_back(cell(U'!', bold));
    // The space has the same attributes as the X after it but must not appear in any text, so the
    // X starts at its own column 7, at 8 + 56 = 64.
    cells.push_back(cell(U' '));
    cells.push_back(cell(U'X'));
    PaintSpy device;
    spy(device, { ScreenRow(cells) }, 8);
    ASSERT_EQ(device.texts.size(), 3u);
    EXPECT_EQ(device.texts[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(device.texts[0].baseline.x(), 8);
    EXPECT_EQ(device.texts[1].text, QStringLiteral("!"));
    EXPECT_EQ(device.texts[1].baseline.x(), 48);
    EXPECT_EQ(device.texts[2].text, QStringLiteral("X"));
    EXPECT_EQ(device.texts[2].baseline.x(), 64);
}

TEST_F(CellGridRendererTest, MarksAreDrawnWithTheirCellAndEndAnAsciiRun)
{
    ScreenRow row = rowOf(U"cafe!");
    // The mark joins the 'e' in column 3 and takes no column itself, so the '!' stays in column 4.
    row.appendMark(3, U'\u0301');
    PaintSpy device;
    spy(device, { row }, 5);
    // The font has no glyph for the mark, so the engine may split the cluster into items of their own.
    QString drawn;
    // Joining all pieces makes the check independent of how the text engine splits the letter from
    // its mark. Only the total and the outer pieces are fixed.
    for (const auto& item : device.texts)
        drawn += item.text;
    EXPECT_EQ(drawn, QString::fromUtf8("cafe\xCC\x81!"));
    ASSERT_GE(device.texts.size(), 3u);
    EXPECT_EQ(device.texts.front().text, QStringLiteral("caf"));
    EXPECT_EQ(device.texts[1].text, QStringLiteral("e"));
    // The marked cell starts a text of its own at 8 + 3 * 8 = 32, so its width can't shift the
    // characters after it.
    EXPECT_EQ(device.texts[1].baseline.x(), 32);
    EXPECT_EQ(device.texts.back().text, QStringLiteral("!"));
    EXPECT_EQ(device.texts.back().baseline.x(), 40);
}

TEST_F(CellGridRendererTest, UnderlinedSpacesDrawNothing)
{
    TextAttributes underline;
    underline.underline = true;
    std::vector<ScreenRow> rows { rowOf(U"A B", underline) };
    PaintSpy device;
    spy(device, rows, 3);
    ASSERT_EQ(device.texts.size(), 2u);
    EXPECT_EQ(device.texts[0].text, QStringLiteral("A"));
    EXPECT_EQ(device.texts[1].text, QStringLiteral("B"));
    // The B is placed by its column, 8 + 2 * 8 = 24, and not by the advance of the text before it.
    EXPECT_EQ(device.texts[1].baseline.x(), 24);
    EXPECT_TRUE(device.texts[0].underline && device.texts[1].underline);

    // The line runs across the whole cell somewhere below the letter's middle; the space stays empty.
    QImage image = render(rows, 3);
    QImage plain = render({ rowOf(U"A B") }, 3);
    // Looks for a pixel row that is lit across all 8 columns of the cell, in the lower half of the
    // cell only (y from 16 to 23). The colour mask drops the alpha byte before comparing.
    auto hasFullRow = [](const QImage& img, int x0) {
        for (int y = 16; y < 24; ++y) {
            int lit = 0;
            for (int x = x0; x < x0 + 8; ++x)
                lit += (img.pixel(x, y) & 0xFFFFFF) != (surface.rgb() & 0xFFFFFF) ? 1 : 0;
            if (lit == 8)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(hasFullRow(image, 8));
    EXPECT_TRUE(hasFullRow(image, 24));
    // The plain A is the control: it has no full row of its own there, so the rows found above
    // must come from the underline.
    EXPECT_FALSE(hasFullRow(plain, 8));
    EXPECT_EQ(countPixels(image, cellRect(1), surface.rgb()), 8 * 16);
}

TEST_F(CellGridRendererTest, OtherCharactersAreMeasuredOncePerCallAndSqueezedWhenTooWide)
{
    PaintSpy device;
    Metrics m(10, 1, font, 8);
    QPainter painter(&device);
    // The frame is made by hand and the glyph step is called directly, because the number of
    // measurements can only be read from the frame. Ten equal characters give ten texts but one
    // measurement.
    CellGridRenderer::Frame frame(font, palette, true);
    ScreenRow row = rowOf(std::u32string(10, U'\u00E9'));
    CellGridRenderer::drawGlyphs(painter, row.storedCells(), 0, 10, m, frame);
    painter.end();
    EXPECT_EQ(device.texts.size(), 10u);
    EXPECT_EQ(frame.measuredGlyphs(), 1);

    // The VGA glyphs are 8 wide: in 4-wide cells they are squeezed into their own cell; in 7.6-wide
    // cells (within half a point) they are drawn as they are.
    RendererFont narrow = RendererFont::make(font.font, QSizeF(4, 16));
    // The accented letter has cell 0, from x = 8 to 12, and the space has cell 1, from 12 to 16.
    // Something must be painted in the first and nothing in the second, which an 8-wide glyph
    // drawn unsqueezed would spill into.
    QImage squeezed = render({ rowOf(U"\u00C9 ") }, 2, true, false, &narrow);
    EXPECT_LT(countPixels(squeezed, QRectF(8, 8, 4, 16), surface.rgb()), 4 * 16);
    EXPECT_EQ(countPixels(squeezed, QRectF(12, 8, 4, 16), surface.rgb()), 4 * 16);
}

TEST_F(CellGridRendererTest, ShortRowsAndShortGridsPaintOnlyTheirCells)
{
    TextAttributes red;
    red.background = TerminalColor::palette(1);
    // Two cells are stored for a grid of 4 columns and 2 rows. The area from x = 24 on in row 0
    // and all of row 1, from y = 24 on, have no cells and must keep the surface colour.
    std::vector<ScreenRow> rows { rowOf(U"ab", red) };
    Metrics m(4, 2, font, 8);
    QImage image(m.totalSize().toSize(), QImage::Format_RGB32);
    image.fill(surface);
    QPainter painter(&image);
    CellGridRenderer::draw(rows, 4, 2, painter, m, font, palette, true, false);
    painter.end();
    EXPECT_EQ(countPixels(image, QRectF(24, 8, 16, 16), surface.rgb()), 16 * 16);
    EXPECT_EQ(countPixels(image, QRectF(8, 24, 32, 16), surface.rgb()), 32 * 16);
}

// A scrollback row stores only the cells before its clean tail; the tail is painted all the same, in
// the tail's own colour and character.
TEST_F(CellGridRendererTest, RowsCutToTheirWrittenCellsPaintTheirWholeWidth)
{
    TextAttributes blue;
    blue.background = TerminalColor::palette(4);
    // One tail shows only through its background and the other only through its glyph, so both
    // drawing steps have to continue past the stored cells.
    for (const ScreenCell& tail : { cell(U' ', blue), cell(U'E') }) {
        ScreenRow whole(16, tail);
        whole.set(0, cell(U'a'));
        whole.set(1, cell(U'b'));
        ScreenRow cut = whole;
        cut.keepWrittenCells();
        // Guards the comparison: if the cut row still stored its tail, the two images would be
        // equal without proving anything.
        ASSERT_EQ(cut.storedSize(), 2);
        EXPECT_TRUE(render({ cut }, 16) == render({ whole }, 16));
        // Repeated with iCE colours on, since these change how backgrounds are resolved.
        EXPECT_TRUE(render({ cut }, 16, true, true) == render({ whole }, 16, true, true));
    }
}

} // namespace
} // namespace tavren
