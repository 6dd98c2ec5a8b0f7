/*
 * Pins down the colours that text attributes end up drawn in, and the attributes that each colour
 * slot starts with. A palette holds 16 named colours of its own and shares the cube and greys with
 * the other palettes; resolve looks up both colours of a TextAttributes there and then applies the
 * board's dark blue background, bold, reverse and hidden in a fixed order. ColorSlotConfig works
 * one level above, mapping slots to attributes without touching RGB values.
 */
#include "TavrenANSI/art/ColorSlotConfig.h"
#include "TavrenANSI/screen/ANSIPalette.h"

#include <gtest/gtest.h>

#include <ostream>

namespace tavren {

// Lets gtest print a colour as "160,0,0". It stands in tavren itself because argument-dependent
// lookup from inside gtest would not find it in the unnamed namespace. The int casts keep
// byte-sized channels from printing as characters.
std::ostream& operator<<(std::ostream& out, const ANSIPalette::RGB& c)
{
    return out << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

namespace {

using RGB = ANSIPalette::RGB;

TEST(ANSIPalette, NamedTablesDifferWhereBoardsAndXtermDiffer)
{
    const ANSIPalette& tavren = ANSIPalette::tavren();
    const ANSIPalette& xterm = ANSIPalette::xterm();
    EXPECT_EQ(tavren[ANSIColorIndex::red], RGB(160, 0, 0));
    EXPECT_EQ(tavren[ANSIColorIndex::yellow], RGB(204, 204, 0));
    EXPECT_EQ(tavren[ANSIColorIndex::blue], RGB(85, 85, 255));
    EXPECT_EQ(tavren[ANSIColorIndex::white], RGB(192, 192, 192));
    EXPECT_EQ(tavren[ANSIColorIndex::brightBlack], RGB(128, 128, 128));
    EXPECT_EQ(tavren[ANSIColorIndex::brightGreen], RGB(0, 238, 0));
    EXPECT_EQ(tavren[ANSIColorIndex::brightBlue], RGB(0, 0, 255));
    EXPECT_EQ(xterm[ANSIColorIndex::red], RGB(205, 0, 0));
    EXPECT_EQ(xterm[ANSIColorIndex::blue], RGB(0, 0, 238));
    EXPECT_EQ(xterm[ANSIColorIndex::white], RGB(229, 229, 229));
    EXPECT_EQ(xterm[ANSIColorIndex::brightBlack], RGB(127, 127, 127));
    EXPECT_EQ(xterm[ANSIColorIndex::brightBlue], RGB(92, 92, 255));
    // Black and bright white are the same in both tables.
    for (const ANSIPalette* palette : { &tavren, &xterm }) {
        EXPECT_EQ((*palette)[ANSIColorIndex::black], RGB(0, 0, 0));
        EXPECT_EQ((*palette)[ANSIColorIndex::brightWhite], RGB(255, 255, 255));
    }
    // Compares addresses, not colours: forProfile must hand out the shared tables rather than
    // copies.
    EXPECT_EQ(&ANSIPalette::forProfile(TerminalProfile::bbsClassic), &tavren);
    EXPECT_EQ(&ANSIPalette::forProfile(TerminalProfile::modern), &xterm);
}

TEST(ANSIPalette, PaletteIndicesCoverNamedCubeAndGreys)
{
    struct Case {
        int index;
        RGB expected;
    };
    // Indices 0 to 15 come from the named table, 16 to 231 from a 6x6x6 cube and 232 to 255 from a
    // grey ramp. For 100, 100 - 16 = 84 = 2*36 + 2*6 + 0, so the steps are 2, 2, 0 and the colour
    // is (135, 135, 0). For 244, the grey level is 8 + 10*12 = 128. The cases include both ends of
    // the cube and of the ramp.
    const Case cases[] = {
        { 4, RGB(85, 85, 255) },
        { 15, RGB(255, 255, 255) },
        { 16, RGB(0, 0, 0) },
        { 21, RGB(0, 0, 255) },
        { 100, RGB(135, 135, 0) },
        { 196, RGB(255, 0, 0) },
        { 231, RGB(255, 255, 255) },
        { 232, RGB(8, 8, 8) },
        { 244, RGB(128, 128, 128) },
        { 255, RGB(238, 238, 238) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ANSIPalette::tavren().byPaletteIndex(static_cast<std::uint8_t>(c.index)), c.expected)
            << c.index;
    // Above 15 the tables agree.
    for (int i = 16; i < 256; ++i) {
        // The loop counts in int because a std::uint8_t counter would wrap from 255 to 0 and never
        // end the loop.
        auto index = static_cast<std::uint8_t>(i);
        EXPECT_EQ(ANSIPalette::tavren().byPaletteIndex(index), ANSIPalette::xterm().byPaletteIndex(index))
            << i;
    }
}

TextAttributes colors(TerminalColor foreground, TerminalColor background)
{
    TextAttributes attributes;
    attributes.foreground = foreground;
    attributes.background = background;
    return attributes;
}

// Works on its own copy, so the attributes passed in stay as they were and calls can be nested
// around colors.
TextAttributes bold(TextAttributes attributes)
{
    attributes.bold = true;
    return attributes;
}

TEST(ANSIPalette, ResolveTurnsAttributesIntoDrawnColours)
{
    using TC = TerminalColor;
    // The xterm table with only entry 4 changed to the board's blue. It shows that the dark
    // background follows from the colour in that entry, not from which palette object is in use.
    ANSIPalette::Named16 lighterBlue = ANSIPalette::xterm().named16();
    lighterBlue[4] = RGB(85, 85, 255);
    static const ANSIPalette withBoardBlue(lighterBlue);
    TextAttributes reversed;
    reversed.reverse = true;
    // Copied after reverse was set, so it carries both flags.
    TextAttributes reversedHidden = reversed;
    reversedHidden.hidden = true;
    TextAttributes dim = colors(TC::palette(1), TC::palette(0));
    dim.dim = true;

    struct Case {
        const char* name;
        // Held by reference, so each palette must outlive the table of cases.
        const ANSIPalette& palette;
        TextAttributes attributes;
        RGB fg;
        RGB bg;
    };
    const ANSIPalette& tavren = ANSIPalette::tavren();
    const ANSIPalette& xterm = ANSIPalette::xterm();
    // Palette colour 4 at (85, 85, 255) turns into (0, 0, 160) as a background only; as a
    // foreground it stays, and neither index 12 nor cube index 21 is darkened. Bold moves a
    // foreground from 0-7 up by eight, so red 1 becomes 9, but leaves cube, direct and default
    // colours and all backgrounds alone. Hidden comes after reverse: black on (192, 192, 192) then
    // takes the background for its text, while the other order would give black on black.
    const Case cases[] = {
        { "board blue background is dark", tavren, colors(TC::palette(4), TC::palette(4)), RGB(85, 85, 255),
            RGB(0, 0, 160) },
        { "bright blue background", tavren, colors(TC::palette(7), TC::palette(12)), RGB(192, 192, 192),
            RGB(0, 0, 255) },
        { "xterm blue background", xterm, colors(TC::palette(7), TC::palette(4)), RGB(229, 229, 229),
            RGB(0, 0, 238) },
        { "dark blue for any table with the board's blue", withBoardBlue,
            colors(TC::palette(7), TC::palette(4)), RGB(229, 229, 229), RGB(0, 0, 160) },
        { "blue from the cube is not dark", tavren, colors(TC::palette(7), TC::palette(21)),
            RGB(192, 192, 192), RGB(0, 0, 255) },
        { "default colours", tavren, colors(TC::defaultColor(), TC::defaultColor()), RGB(192, 192, 192),
            RGB(0, 0, 0) },
        { "direct colours", tavren, colors(TC::rgb(1, 2, 3), TC::rgb(4, 5, 6)), RGB(1, 2, 3), RGB(4, 5, 6) },
        { "bold brightens red", tavren, bold(colors(TC::palette(1), TC::palette(0))), RGB(255, 0, 0),
            RGB(0, 0, 0) },
        { "bold brightens white", xterm, bold(colors(TC::palette(7), TC::palette(0))), RGB(255, 255, 255),
            RGB(0, 0, 0) },
        { "bold leaves bright red", tavren, bold(colors(TC::palette(9), TC::palette(0))), RGB(255, 0, 0),
            RGB(0, 0, 0) },
        { "bold leaves the cube", tavren, bold(colors(TC::palette(100), TC::palette(0))), RGB(135, 135, 0),
            RGB(0, 0, 0) },
        { "bold leaves direct colours", tavren, bold(colors(TC::rgb(1, 2, 3), TC::palette(0))), RGB(1, 2, 3),
            RGB(0, 0, 0) },
        { "bold leaves the default colour", tavren, bold(colors(TC::defaultColor(), TC::palette(0))),
            RGB(192, 192, 192), RGB(0, 0, 0) },
        { "bold does not brighten backgrounds", tavren, bold(colors(TC::palette(7), TC::palette(1))),
            RGB(255, 255, 255), RGB(160, 0, 0) },
        { "dim is not applied", tavren, dim, RGB(160, 0, 0), RGB(0, 0, 0) },
        { "reverse", tavren, reversed, RGB(0, 0, 0), RGB(192, 192, 192) },
        { "reverse then hidden", tavren, reversedHidden, RGB(192, 192, 192), RGB(192, 192, 192) },
    };
    for (const Case& c : cases) {
        // The outcome must depend on the palette alone, so both profiles have to give the same
        // colours for every case.
        for (TerminalProfile profile : { TerminalProfile::bbsClassic, TerminalProfile::modern }) {
            ANSIPalette::Colors resolved = c.palette.resolve(c.attributes, profile);
            EXPECT_EQ(resolved.fg, c.fg) << c.name;
            EXPECT_EQ(resolved.bg, c.bg) << c.name;
        }
    }
}

TEST(ANSIPalette, ReverseSwapsAfterTheBlueBackgroundAndBold)
{
    // Foreground 3 brightens to 11, (255, 255, 0), and background 4 darkens to (0, 0, 160); only
    // then do they swap. Swapping first would make yellow the background, where bold does not
    // reach it, and blue the foreground, where it would brighten instead of darken.
    TextAttributes attributes = bold(colors(TerminalColor::palette(3), TerminalColor::palette(4)));
    attributes.reverse = true;
    ANSIPalette::Colors resolved = ANSIPalette::tavren().resolve(attributes, TerminalProfile::bbsClassic);
    EXPECT_EQ(resolved.fg, RGB(0, 0, 160));
    EXPECT_EQ(resolved.bg, RGB(255, 255, 0));
}

TEST(ColorSlotConfig, HoldsTheBuiltInRoles)
{
    const ColorSlotConfig config;
    // One entry for each slot from 0 to 17.
    EXPECT_EQ(config.slots.size(), 18u);
    // The last argument is bold, so errors are bold red on black.
    EXPECT_EQ(config[ColorSlot::errorMessage],
        TextAttributes::withColors(ANSIColorIndex::red, ANSIColorIndex::black, true));
    struct Case {
        ColorSlot slot;
        ANSIColorIndex foreground;
        bool bold;
    };
    const Case cases[] = {
        { ColorSlot::defaultText, ANSIColorIndex::white, false },
        { ColorSlot::prompt, ANSIColorIndex::cyan, true },
        { ColorSlot::menuCommand, ANSIColorIndex::yellow, true },
        { ColorSlot::systemMessage, ANSIColorIndex::green, false },
        { ColorSlot::chatText, ANSIColorIndex::green, true },
        { ColorSlot::userName, ANSIColorIndex::magenta, true },
        { ColorSlot::statistics, ANSIColorIndex::yellow, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(config[c.slot], TextAttributes::withColors(c.foreground, ANSIColorIndex::black, c.bold))
            << rawValue(c.slot);
    // These slots have no role colours, yet they are present and hold the default attributes.
    for (ColorSlot slot : { ColorSlot::slot14, ColorSlot::slot17 })
        EXPECT_EQ(config[slot], TextAttributes::defaults());
}

TEST(ColorSlotConfig, MissingSlotsReadAsDefaultAndSetStores)
{
    ColorSlotConfig config;
    // Removes the entry from the map itself, so the next read has to cope with a slot that is not
    // there.
    config.slots.erase(ColorSlot::errorMessage);
    EXPECT_EQ(config[ColorSlot::errorMessage], TextAttributes::defaults());
    TextAttributes blue = TextAttributes::withColors(ANSIColorIndex::blue, ANSIColorIndex::white);
    config.set(ColorSlot::errorMessage, blue);
    EXPECT_EQ(config[ColorSlot::errorMessage], blue);
    // Slot numbers run from 0 to 17; a number outside that range, on either side, gives an empty
    // result instead of a slot.
    EXPECT_EQ(colorSlot(17), ColorSlot::slot17);
    EXPECT_FALSE(colorSlot(18));
    EXPECT_FALSE(colorSlot(-1));
}

} // namespace
} // namespace tavren
