/*
 * Pins the defaults, ordering and conversions of the small value types a terminal screen is built
 * from, then the starting state of the screen itself. Most tests build a value, read it back and
 * compare it with literal numbers, so a changed default or bit layout shows up here. The last ones
 * follow state through a sequence of calls, where the cell size and the replies queued for the
 * host depend on modes set earlier.
 */
#include "TavrenANSI/screen/ANSIScreen.h"
#include "TavrenANSI/screen/CellImage.h"
#include "TavrenANSI/screen/CursorStyle.h"
#include "TavrenANSI/screen/ScreenBuffer.h"
#include "TavrenANSI/screen/TerminalModes.h"
#include "TavrenANSI/screen/TextAttributes.h"
#include "TavrenANSI/sixel/SixelDecoder.h"
#include "TavrenANSI/sixel/SixelPicture.h"

#include <gtest/gtest.h>

#include <unordered_set>

using namespace tavren;

TEST(ANSIColorIndexTest, DerivedValues)
{
    struct Case {
        ANSIColorIndex index;
        int foreground, background;
        bool bright;
        ANSIColorIndex base;
    };
    // A bright colour gives the same codes as its base and reports brightness separately:
    // brightCyan has base cyan, so its codes are 30 + 6 and 40 + 6.
    const Case cases[] = {
        { ANSIColorIndex::black, 30, 40, false, ANSIColorIndex::black },
        { ANSIColorIndex::white, 37, 47, false, ANSIColorIndex::white },
        { ANSIColorIndex::brightBlack, 30, 40, true, ANSIColorIndex::black },
        { ANSIColorIndex::brightCyan, 36, 46, true, ANSIColorIndex::cyan },
        { ANSIColorIndex::brightWhite, 37, 47, true, ANSIColorIndex::white },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rawValue(c.index));
        EXPECT_EQ(foregroundCode(c.index), c.foreground);
        EXPECT_EQ(backgroundCode(c.index), c.background);
        EXPECT_EQ(isBright(c.index), c.bright);
        EXPECT_EQ(base(c.index), c.base);
    }
}

TEST(ANSIColorIndexTest, RawValuesRunInOrderAndStopAtSixteen)
{
    for (int raw = 0; raw < 16; ++raw) {
        // Fatal on mismatch, because the next line dereferences the optional.
        ASSERT_EQ(ansiColorIndex(raw), allANSIColorIndices[static_cast<std::size_t>(raw)]);
        EXPECT_EQ(rawValue(*ansiColorIndex(raw)), raw);
    }
    // Numbers on either side of 0 to 15 give no colour; they are neither clamped nor wrapped.
    EXPECT_EQ(ansiColorIndex(16), std::nullopt);
    EXPECT_EQ(ansiColorIndex(-1), std::nullopt);
}

TEST(TerminalColorTest, KindsCompareByKindAndValue)
{
    // A named colour is stored as its palette number, so bright red and palette entry 9 are the
    // same value.
    EXPECT_EQ(TerminalColor(ANSIColorIndex::brightRed), TerminalColor::palette(9));
    EXPECT_NE(TerminalColor::palette(0), TerminalColor::defaultColor());
    // Both carry the number 1, so the kind has to take part in the comparison too.
    EXPECT_NE(TerminalColor::palette(1), TerminalColor::rgb(1, 0, 0));
    EXPECT_EQ(TerminalColor::rgb(1, 2, 3), TerminalColor::rgb(1, 2, 3));
    EXPECT_NE(TerminalColor::rgb(1, 2, 3), TerminalColor::rgb(1, 2, 4));
    TerminalColor rgb = TerminalColor::rgb(255, 128, 0);
    EXPECT_TRUE(rgb.isRGB());
    EXPECT_EQ(rgb.red(), 255);
    EXPECT_EQ(rgb.green(), 128);
    EXPECT_EQ(rgb.blue(), 0);
}

TEST(TextAttributesTest, DefaultsArePaletteWhiteOnBlackNotTheDefaultColour)
{
    TextAttributes defaults = TextAttributes::defaults();
    // The default foreground and background are real palette entries, 7 and 0. They differ from
    // defaultColor(), so code that looks for that kind will not match a fresh cell.
    EXPECT_EQ(defaults.foreground, TerminalColor::palette(7));
    EXPECT_EQ(defaults.background, TerminalColor::palette(0));
    EXPECT_EQ(defaults, TextAttributes {});
    EXPECT_FALSE(defaults.bold || defaults.dim || defaults.italic || defaults.underline || defaults.blink
        || defaults.reverse || defaults.strikethrough || defaults.hidden);
    EXPECT_EQ(ScreenCell::blank(), (ScreenCell { U' ', defaults, 0 }));
}

TEST(TextAttributesTest, ShortFormSetsItsFlagsOnly)
{
    // The four flags are positional: the first and third turn on bold and blink, while the two
    // left false are underline and reverse. The remaining attributes cannot be set in this call
    // and stay off.
    TextAttributes a
        = TextAttributes::withColors(ANSIColorIndex::yellow, ANSIColorIndex::blue, true, false, true, false);
    EXPECT_EQ(a.foreground, TerminalColor::palette(3));
    EXPECT_EQ(a.background, TerminalColor::palette(4));
    EXPECT_TRUE(a.bold);
    EXPECT_TRUE(a.blink);
    EXPECT_FALSE(a.underline || a.reverse || a.dim || a.italic || a.strikethrough || a.hidden);
    TextAttributes b = a;
    b.hidden = true;
    EXPECT_NE(a, b);
}

TEST(CursorStyleTest, DECSCUSRCodes)
{
    // From 1 to 6, odd codes blink and even ones are steady, in pairs per shape. Code 0 and values
    // outside the range, such as -1 and 7, fall back to the blinking block.
    const std::pair<int, CursorStyle> cases[] = {
        { -1, CursorStyle::blinkingBlock },
        { 0, CursorStyle::blinkingBlock },
        { 1, CursorStyle::blinkingBlock },
        { 2, CursorStyle::steadyBlock },
        { 3, CursorStyle::blinkingUnderline },
        { 4, CursorStyle::steadyUnderline },
        { 5, CursorStyle::blinkingBar },
        { 6, CursorStyle::steadyBar },
        { 7, CursorStyle::blinkingBlock },
    };
    for (auto [code, style] : cases)
        EXPECT_EQ(cursorStyleFromDECSCUSR(code), style) << code;
    EXPECT_TRUE(isBlinking(CursorStyle::blinkingUnderline));
    EXPECT_FALSE(isBlinking(CursorStyle::steadyBar));
}

TEST(TerminalModesTest, DefaultsAndTranslatedKeys)
{
    TerminalModes modes;
    TerminalModes expected;
    expected.autowrap = expected.cursorVisible = expected.cursorBlink = true;
    EXPECT_EQ(modes, expected);
    EXPECT_FALSE(modes.usingAlternateScreen || modes.originMode || modes.insertMode || modes.mouseClicks);

    // The columns are physical key reports, suppression, and the expected answer. Translated keys
    // stop just when both flags are set; suppression alone must leave them on, or the keyboard
    // would send nothing.
    const bool table[][3]
        = { { false, false, true }, { true, false, true }, { false, true, true }, { true, true, false } };
    for (const auto& row : table) {
        modes.physicalKeyReports = row[0];
        modes.suppressTranslatedKeys = row[1];
        EXPECT_EQ(modes.sendsTranslatedKeys(), row[2]);
    }
}

TEST(SelectionTypesTest, PositionsOrderByRowThenColumn)
{
    // The row decides first: column 79 of row 1 still comes before column 0 of row 2.
    EXPECT_LT((CellPosition { 1, 79 }), (CellPosition { 2, 0 }));
    EXPECT_LT((CellPosition { 2, 3 }), (CellPosition { 2, 4 }));
    EXPECT_EQ((CellPosition { 2, 4 }), (CellPosition { 2, 4 }));

    // A selection made upwards keeps its start after its end until normalized swaps them, so code
    // that walks from start to end needs the normalized form.
    TextSelection backwards { { 3, 10 }, { 1, 4 } };
    EXPECT_EQ(backwards.normalized(), (TextSelection { { 1, 4 }, { 3, 10 } }));
    TextSelection sameRowBackwards { { 2, 9 }, { 2, 1 } };
    EXPECT_EQ(sameRowBackwards.normalized(), (TextSelection { { 2, 1 }, { 2, 9 } }));
    TextSelection forwards { { 1, 4 }, { 3, 10 } };
    EXPECT_EQ(forwards.normalized(), forwards);
}

TEST(ScreenBufferTest, FreshBufferIsBlankWithFullRegion)
{
    ScreenBuffer buffer(5, 3);
    ASSERT_EQ(buffer.cells.size(), 3u);
    for (const ScreenRow& row : buffer.cells)
        EXPECT_EQ(row, ScreenRow(5, ScreenCell::blank()));
    EXPECT_EQ(buffer.scrollTop, 0);
    // The bottom of the scroll region is inclusive, so three rows give 2.
    EXPECT_EQ(buffer.scrollBottom, 2);
    EXPECT_EQ(buffer.cursorRow + buffer.cursorCol + buffer.savedCursorRow + buffer.savedCursorCol, 0);
    EXPECT_EQ(buffer.currentAttributes, TextAttributes::defaults());
    EXPECT_EQ(buffer.savedAttributes, TextAttributes::defaults());
    EXPECT_FALSE(buffer.wrapPending);

    // The rows share their first storage but are still independent values.
    buffer.cells[0].set(0, ScreenCell { U'x', {}, 0 });
    EXPECT_EQ(buffer.cells[1][0].character, U' ');
}

TEST(SixelDecoderTest, DefaultRegisters)
{
    auto registers = SixelDecoder::defaultRegisters();
    ASSERT_EQ(registers.size(), 256u);
    // Red is in the lowest byte, then green, then blue: rgb(51, 51, 204) packs to 0x00CC3333.
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
    EXPECT_EQ(registers[0], rgb(0, 0, 0));
    EXPECT_EQ(registers[1], rgb(51, 51, 204));
    EXPECT_EQ(registers[2], rgb(204, 33, 33));
    EXPECT_EQ(registers[7], rgb(135, 135, 135));
    EXPECT_EQ(registers[15], rgb(204, 204, 204));
    EXPECT_EQ(registers[16], rgb(15, 15, 15));
    EXPECT_EQ(registers[255], rgb(252, 252, 252));
    // Registers hold colour alone; the top byte, where a picture's pixels keep their alpha, stays
    // zero.
    for (std::uint32_t value : registers)
        EXPECT_EQ(value >> 24, 0u);
}

TEST(SixelPictureTest, SizesBytesAndTheViewImageMadeOnce)
{
    // Four packed pixels with red lowest and alpha highest, so they come out as 16 bytes in RGBA
    // order. The third, 0x80FF8040, fills bytes 8 to 11 as 40, 80, FF, 80.
    SixelPicture picture(2, 1, 1, 2, { 0xFF0000FFu, 0, 0x80FF8040u, 0xFFFFFFFFu });
    EXPECT_EQ(picture.pixelWidth(), 2);
    EXPECT_EQ(picture.pixelHeight(), 2);
    std::vector<std::uint8_t> bytes = picture.rgbaBytes();
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 4)),
        (std::vector<std::uint8_t> { 0xFF, 0, 0, 0xFF }));
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 12)),
        (std::vector<std::uint8_t> { 0x40, 0x80, 0xFF, 0x80 }));

    int made = 0;
    // Counts its calls and returns a null image. The picture must remember that it already asked,
    // since testing the stored pointer for null would run the maker again at each request.
    auto failing = [&](const SixelPicture&) {
        ++made;
        return std::shared_ptr<const int>();
    };
    EXPECT_EQ(picture.viewImage<int>(failing), nullptr);
    EXPECT_EQ(picture.viewImage<int>(failing), nullptr);
    EXPECT_EQ(made, 1) << "a failed image is kept, not retried";
}

TEST(CellImageTest, EqualityAndHashCoverAllFields)
{
    // The last three tiles each differ from the first in a single field. If equality ignored one
    // of those fields, two tiles would merge and the size would drop below 4.
    std::unordered_set<CellImage> tiles { { 1, 0, 0 }, { 1, 1, 0 }, { 1, 0, 1 }, { 2, 0, 0 } };
    EXPECT_EQ(tiles.size(), 4u);
    EXPECT_TRUE(tiles.contains(CellImage { 1, 1, 0 }));
    EXPECT_FALSE(tiles.contains(CellImage { 2, 1, 0 }));
}

TEST(ANSIScreenTest, InitialFields)
{
    ANSIScreen screen(80, 24, 10000, TerminalProfile::modern);
    EXPECT_EQ(screen.width(), 80);
    EXPECT_EQ(screen.height(), 24);
    ASSERT_EQ(screen.cells().size(), 24u);
    for (const ScreenRow& row : screen.cells())
        EXPECT_EQ(row, ScreenRow(80, ScreenCell::blank()));
    EXPECT_EQ(screen.scrollbackCount(), 0u);
    EXPECT_EQ(screen.scrollTop(), 0);
    EXPECT_EQ(screen.scrollBottom(), 23);
    EXPECT_EQ(screen.maxScrollback(), 10000);
    EXPECT_EQ(screen.profile(), TerminalProfile::modern);
    EXPECT_EQ(screen.modes(), TerminalModes {});
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorStyle(), CursorStyle::blinkingBlock);
    EXPECT_EQ(screen.lastPrintedChar(), U' ');
    // Picture numbering starts at 1, not 0.
    EXPECT_EQ(screen.nextSixelID(), 1u);
    EXPECT_EQ(screen.sixelRegisters(), SixelDecoder::defaultRegisters());
    EXPECT_FALSE(screen.selection() || screen.backdrop() || screen.inactiveBuffer()
        || screen.nativeCellPixels() || screen.currentMatchIndex());
    // The modern profile by itself turns none of these on.
    EXPECT_FALSE(screen.supportsKeyReports() || screen.opensClubChat() || screen.fitsWideScreen()
        || screen.supportsNativePictures());
    // Leaving out the profile selects bbsClassic, so a test that needs modern behaviour has to
    // name it.
    EXPECT_EQ(ANSIScreen(80, 24, 10).profile(), TerminalProfile::bbsClassic);
}

TEST(ANSIScreenTest, CellPixelSize)
{
    ANSIScreen screen(80, 24, 100);
    // A lambda so that the size is read afresh after each change below.
    auto size = [&] { return std::pair(screen.cellPixelSize().width, screen.cellPixelSize().height); };
    EXPECT_EQ(size(), std::pair(8, 16));
    TerminalModes modes = screen.modes();
    modes.sixelDoubleDensity = true;
    // Modes are replaced as a whole, so the test edits a copy of the current ones to keep the
    // other settings.
    screen.setModes(modes);
    EXPECT_EQ(size(), std::pair(16, 32));
    screen.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
    EXPECT_EQ(size(), std::pair(16, 32)) << "the host's size counts only with native pictures on";
    modes.nativePictures = true;
    screen.setModes(modes);
    // Double density is still on here, so this also shows that the host's size wins over the
    // doubled 16 by 32.
    EXPECT_EQ(size(), std::pair(10, 20));
}

TEST(ANSIScreenTest, NativeCellPixelsReportedOncePerNewSize)
{
    ANSIScreen screen(80, 24, 100);
    screen.setNativeCellPixels(ANSIScreen::CellPixels { 9, 18 });
    EXPECT_TRUE(screen.pendingHostResponses().empty()) << "native pictures are off";

    TerminalModes modes = screen.modes();
    modes.nativePictures = true;
    screen.setModes(modes);
    // Of these three calls just the first queues a reply: the second repeats the size and the
    // third clears it. The reply puts height before width, so 10 by 20 is sent as 20;10.
    screen.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
    screen.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
    screen.setNativeCellPixels(std::nullopt);
    EXPECT_EQ(screen.pendingHostResponses(), (std::vector<std::string> { "\x1b[6;20;10t" }));
    // Clearing the size also forgets what was last reported, so the same numbers are announced
    // again. The count is 2 because reading the pending replies does not remove them.
    screen.setNativeCellPixels(ANSIScreen::CellPixels { 10, 20 });
    EXPECT_EQ(screen.pendingHostResponses().size(), 2u) << "back from none is a change";
}
