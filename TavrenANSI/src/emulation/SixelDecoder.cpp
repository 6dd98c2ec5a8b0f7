/*
 * Builds the colour registers a sixel picture starts with: sixteen fixed colours, then a ramp of
 * greys, converted from percentages to packed 8-bit channels.
 */
#include "TavrenANSI/SixelDecoder.h"

#include <array>

namespace tavren {
namespace {

struct Percentages {
    int red, green, blue;
};

// The VT340's sixteen colours, as percentages.
constexpr std::array<Percentages, 16> vt340Colors = { {
    { 0, 0, 0 }, { 20, 20, 80 }, { 80, 13, 13 }, { 20, 80, 20 },
    { 80, 20, 80 }, { 20, 80, 80 }, { 80, 80, 20 }, { 53, 53, 53 },
    { 26, 26, 26 }, { 33, 33, 60 }, { 60, 26, 26 }, { 33, 60, 33 },
    { 60, 33, 60 }, { 33, 60, 60 }, { 60, 60, 33 }, { 80, 80, 80 },
} };

// Adding 50 before the integer division rounds to nearest: 50 percent gives 12800 / 100 = 128, not
// 127.
constexpr std::uint32_t channel(int percent) { return static_cast<std::uint32_t>((percent * 255 + 50) / 100); }

constexpr std::uint32_t registerValue(int red, int green, int blue)
{
    // Red sits in the low byte and the top byte stays zero: 20, 20, 80 percent packs to
    // 0x00CC3333.
    return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

} // namespace

std::vector<std::uint32_t> SixelDecoder::defaultRegisters()
{
    std::vector<std::uint32_t> registers(registerCount);
    for (int i = 0; i < registerCount; ++i) {
        if (i < 16) {
            const Percentages& c = vt340Colors[static_cast<std::size_t>(i)];
            registers[static_cast<std::size_t>(i)] = registerValue(c.red, c.green, c.blue);
        } else {
            // The ramp follows the register number, so it starts at 6 percent for register 16
            // rather than at black.
            int grey = i * 100 / 256;
            registers[static_cast<std::size_t>(i)] = registerValue(grey, grey, grey);
        }
    }
    return registers;
}

} // namespace tavren
