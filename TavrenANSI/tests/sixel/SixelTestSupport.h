/*
 * Packs colours and wraps SixelDecoder::decode so that tests can pass string literals and compare
 * single pixels.
 */
#pragma once

#include "TavrenANSI/parser/ANSIAction.h"
#include "TavrenANSI/sixel/SixelDecoder.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tavren::sixel_testing {

constexpr std::uint32_t opaque = 0xFF000000u;

// Red is the lowest byte: rgb(10, 20, 30) is 0x1E140A. Each value must be at most 255, or it
// spills into the next channel.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return r | g << 8 | b << 16;
}
constexpr std::uint32_t painted(std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return rgb(r, g, b) | opaque;
}

// The span only points into text, which must outlive it.
inline std::span<const std::uint8_t> bytes(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

inline std::optional<SixelBitmap> decode(
    std::string_view data, std::vector<std::uint32_t>& registers, const ANSIParams& params = {})
{
    return SixelDecoder::decode(params, bytes(data), registers);
}

// For tests that don't look at the registers: changes to them are lost on return.
inline std::optional<SixelBitmap> decode(std::string_view data, const ANSIParams& params = {})
{
    std::vector<std::uint32_t> registers = SixelDecoder::defaultRegisters();
    return decode(data, registers, params);
}

// Rows are stored top down without padding; x and y are not checked.
inline std::uint32_t pixel(const SixelBitmap& bitmap, int x, int y)
{
    return bitmap.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap.width)
        + static_cast<std::size_t>(x)];
}

} // namespace tavren::sixel_testing
