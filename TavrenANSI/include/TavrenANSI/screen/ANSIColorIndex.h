/*
 * Treats a colour as its position from 0 to 15, so SGR codes, brightness and the base form all
 * come from arithmetic on the enumerator order, which must therefore stay as it is.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tavren {

// The sixteen named colours of the palette, in SGR order: the eight base colours, then their bright forms.
enum class ANSIColorIndex : std::uint8_t {
    black,
    red,
    green,
    yellow,
    blue,
    magenta,
    cyan,
    white,
    brightBlack,
    brightRed,
    brightGreen,
    brightYellow,
    brightBlue,
    brightMagenta,
    brightCyan,
    brightWhite,
};

// In value order, so the element at position i has raw value i.
inline constexpr std::array<ANSIColorIndex, 16> allANSIColorIndices = {
    ANSIColorIndex::black,
    ANSIColorIndex::red,
    ANSIColorIndex::green,
    ANSIColorIndex::yellow,
    ANSIColorIndex::blue,
    ANSIColorIndex::magenta,
    ANSIColorIndex::cyan,
    ANSIColorIndex::white,
    ANSIColorIndex::brightBlack,
    ANSIColorIndex::brightRed,
    ANSIColorIndex::brightGreen,
    ANSIColorIndex::brightYellow,
    ANSIColorIndex::brightBlue,
    ANSIColorIndex::brightMagenta,
    ANSIColorIndex::brightCyan,
    ANSIColorIndex::brightWhite,
};

constexpr int rawValue(ANSIColorIndex index)
{
    return static_cast<int>(index);
}

constexpr std::optional<ANSIColorIndex> ansiColorIndex(int raw)
{
    // Checked before the cast, so 15 gives brightWhite while -1 and 16 give none.
    if (raw < 0 || raw > 15)
        return std::nullopt;
    return static_cast<ANSIColorIndex>(raw);
}

constexpr int foregroundCode(ANSIColorIndex index)
{
    // The remainder drops brightness: brightRed (9) gives 31, the same as red, so isBright must be
    // asked separately.
    return 30 + rawValue(index) % 8;
}
constexpr int backgroundCode(ANSIColorIndex index)
{
    return 40 + rawValue(index) % 8;
}
constexpr bool isBright(ANSIColorIndex index)
{
    return rawValue(index) > 7;
}
constexpr ANSIColorIndex base(ANSIColorIndex index)
{
    // brightBlue (12) becomes blue (4); a base colour comes back unchanged.
    return static_cast<ANSIColorIndex>(rawValue(index) % 8);
}

} // namespace tavren
