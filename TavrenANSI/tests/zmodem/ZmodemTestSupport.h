/*
 * Builds, joins and prints byte vectors for the ZMODEM tests.
 */
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavren::test {

using Bytes = std::vector<uint8_t>;

// What every hex header starts with: ZPAD ZPAD ZDLE 'B'.
inline const Bytes hexLead = { '*', '*', 0x18, 'B' };

// A literal with a NUL inside is cut there unless the caller passes a view with its length.
inline Bytes bytes(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline std::string hex(const Bytes& data)
{
    std::string out;
    // Two digits, a space and the terminator of snprintf fill the four.
    char digits[4];
    for (uint8_t b : data) {
        std::snprintf(digits, sizeof digits, "%02X ", b);
        out += digits;
    }
    // Drops the space after the last byte; empty data has none to drop.
    if (!out.empty())
        out.pop_back();
    return out;
}

} // namespace tavren::test
