/*
 * Turns the colour attributes of a cell into concrete RGB values. Two constant tables of sixteen
 * named colours back two shared palettes, and the terminal profile decides which one is used.
 * resolve drives the path: it gets a foreground and a background, which pass direct RGB colours
 * through, take default colours from fixed table entries and look up the rest by index, and only
 * then applies reverse and hidden.
 */
#include "TavrenANSI/screen/ANSIPalette.h"

namespace tavren {
namespace {

using RGB = ANSIPalette::RGB;

constexpr ANSIPalette::Named16 tavrenColors = { {
    { 0, 0, 0 },
    { 160, 0, 0 },
    { 0, 160, 0 },
    { 204, 204, 0 },
    { 85, 85, 255 },
    { 160, 0, 160 },
    { 0, 160, 160 },
    { 192, 192, 192 },
    { 128, 128, 128 },
    { 255, 0, 0 },
    { 0, 238, 0 },
    { 255, 255, 0 },
    { 0, 0, 255 },
    { 255, 0, 255 },
    { 0, 255, 255 },
    { 255, 255, 255 },
} };

constexpr ANSIPalette::Named16 xtermColors = { {
    { 0, 0, 0 },
    { 205, 0, 0 },
    { 0, 205, 0 },
    { 205, 205, 0 },
    { 0, 0, 238 },
    { 205, 0, 205 },
    { 0, 205, 205 },
    { 229, 229, 229 },
    { 127, 127, 127 },
    { 255, 0, 0 },
    { 0, 255, 0 },
    { 255, 255, 0 },
    { 92, 92, 255 },
    { 255, 0, 255 },
    { 0, 255, 255 },
    { 255, 255, 255 },
} };

constexpr std::array<std::uint8_t, 6> cubeLevels = { 0, 95, 135, 175, 215, 255 };

constexpr int blue = 4;

RGB direct(const TerminalColor& color)
{
    return RGB(color.red(), color.green(), color.blue());
}

} // namespace

const ANSIPalette& ANSIPalette::tavren()
{
    static const ANSIPalette palette(tavrenColors);
    return palette;
}

const ANSIPalette& ANSIPalette::xterm()
{
    static const ANSIPalette palette(xtermColors);
    return palette;
}

const ANSIPalette& ANSIPalette::forProfile(TerminalProfile profile)
{
    return profile == TerminalProfile::modern ? xterm() : tavren();
}

// Indices 16 to 231 form a 6x6x6 cube with red as the most significant digit. Index 208 gives i =
// 192, so the levels are 5, 2 and 0, which is (255, 135, 0).
ANSIPalette::RGB ANSIPalette::byPaletteIndex(std::uint8_t index) const
{
    if (index < 16)
        return named16_[index];
    if (index < 232) {
        int i = index - 16;
        return RGB(cubeLevels[static_cast<std::size_t>(i / 36)],
            cubeLevels[static_cast<std::size_t>(i / 6 % 6)], cubeLevels[static_cast<std::size_t>(i % 6)]);
    }
    // Runs from 8 at index 232 to 238 at index 255, so the result fits a byte.
    auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
    return RGB(grey, grey, grey);
}

// Bold brightens only the eight base palette colours.
ANSIPalette::RGB ANSIPalette::foreground(const TextAttributes& attributes) const
{
    const TerminalColor& color = attributes.foreground;
    switch (color.kind()) {
    case TerminalColor::Kind::rgb:
        return direct(color);
    case TerminalColor::Kind::defaultColor:
        return named16_[7];
    case TerminalColor::Kind::palette:
        break;
    }
    // Index 1 becomes 9 here. Default and RGB colours have already returned, so bold leaves them
    // as they are.
    if (attributes.bold && color.index() < 8)
        return byPaletteIndex(static_cast<std::uint8_t>(color.index() + 8));
    return byPaletteIndex(color.index());
}

ANSIPalette::RGB ANSIPalette::background(const TerminalColor& color) const
{
    switch (color.kind()) {
    case TerminalColor::Kind::rgb:
        return direct(color);
    case TerminalColor::Kind::defaultColor:
        return named16_[0];
    case TerminalColor::Kind::palette:
        break;
    }
    // Comparing the table entry tells the palettes apart: xterm's blue is (0, 0, 238), so it falls
    // through to the plain lookup.
    if (color.index() == blue && named16_[blue] == tavrenColors[blue])
        return tavrenBlueBackground;
    return byPaletteIndex(color.index());
}

ANSIPalette::Colors ANSIPalette::resolve(const TextAttributes& attributes, TerminalProfile) const
{
    Colors colors { foreground(attributes), background(attributes.background) };
    // Reverse must come before hidden, so that hidden text takes the background actually shown.
    // Bold has already been applied, so a brightened foreground becomes the background.
    if (attributes.reverse)
        std::swap(colors.fg, colors.bg);
    if (attributes.hidden)
        colors.fg = colors.bg;
    return colors;
}

} // namespace tavren
