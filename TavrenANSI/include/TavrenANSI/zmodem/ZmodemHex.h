/*
 * Writes a byte as two ASCII hex digits, high nibble first, and reads such a pair back, with an
 * empty optional for a character that is no hex digit.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavren {

// The hexadecimal digits of hex headers: written in lower case, read in either case.
namespace ZmodemHex {

inline constexpr std::array<uint8_t, 16> hexDigits
    = { '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f' };

inline void encode(uint8_t byte, std::vector<uint8_t>& out)
{
    out.push_back(hexDigits[byte >> 4]);
    out.push_back(hexDigits[byte & 0x0F]);
}

constexpr std::optional<uint8_t> hexVal(uint8_t digit)
{
    if (digit >= '0' && digit <= '9')
        return static_cast<uint8_t>(digit - '0');
    if (digit >= 'a' && digit <= 'f')
        return static_cast<uint8_t>(digit - 'a' + 10);
    if (digit >= 'A' && digit <= 'F')
        return static_cast<uint8_t>(digit - 'A' + 10);
    return std::nullopt;
}

constexpr std::optional<uint8_t> decode(uint8_t high, uint8_t low)
{
    auto h = hexVal(high);
    auto l = hexVal(low);
    // One bad digit voids the pair, so a caller never gets half a byte. For '3' and 'F' the result
    // is 3 * 16 + 15 = 63.
    if (!h || !l)
        return std::nullopt;
    return static_cast<uint8_t>(*h * 16 + *l);
}

} // namespace ZmodemHex
} // namespace tavren
