/*
 * Converts Base64 text to bytes and back. Decoding looks each character up in a table built at
 * compile time from the encoder's own alphabet, so the two directions cannot disagree. Characters
 * outside the alphabet are skipped, but wrong or missing padding makes the whole decode fail.
 */
#include "TavrenANSI/Base64.h"

#include <array>

namespace tavren {
namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Both markers lie above the sextet range 0 to 63, which lets the decoder spot them with one
// comparison.
constexpr uint8_t padding = 64;
constexpr uint8_t unknown = 255;

constexpr std::array<uint8_t, 256> makeValues()
{
    std::array<uint8_t, 256> values {};
    values.fill(unknown);
    for (uint8_t i = 0; i < 64; ++i)
        values[static_cast<uint8_t>(alphabet[i])] = i;
    values['='] = padding;
    return values;
}

constexpr std::array<uint8_t, 256> values = makeValues();

} // namespace

std::optional<std::vector<uint8_t>> Base64::decodeIgnoringUnknown(std::string_view text)
{
    // Three bytes are written per four characters, and a last partial group adds at most two, so
    // the extra three are enough; 10 characters reserve 9 bytes.
    std::vector<uint8_t> out(text.size() / 4 * 3 + 3);
    uint8_t* write = out.data();
    uint32_t group = 0;
    int filled = 0; // sextets in the current group
    int padCount = 0; // "=" seen; after the first, only more "=" may follow
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    const size_t size = text.size();
    for (size_t i = 0; i < size;) {
        // Whole groups of four data characters take the short way; everything else goes one by one.
        if (filled == 0 && padCount == 0 && i + 4 <= size) {
            uint8_t a = values[in[i]], b = values[in[i + 1]], c = values[in[i + 2]], d = values[in[i + 3]];
            // A marker in any of the four lifts the OR to 64 or more. Nothing has been consumed by
            // then, so the slow path starts again at the first of them.
            if ((a | b | c | d) < 64) {
                uint32_t whole = (uint32_t(a) << 18) | (uint32_t(b) << 12) | (uint32_t(c) << 6) | d;
                write[0] = static_cast<uint8_t>(whole >> 16);
                write[1] = static_cast<uint8_t>(whole >> 8);
                write[2] = static_cast<uint8_t>(whole);
                write += 3;
                i += 4;
                continue;
            }
        }
        uint8_t value = values[in[i++]];
        if (value == unknown)
            continue;
        if (value == padding) {
            // Padding needs two sextets before it and may only fill the group up to four: "TQ=="
            // passes, a third "=" is refused.
            if (filled < 2 || filled + padCount >= 4)
                return std::nullopt;
            ++padCount;
            continue;
        }
        if (padCount > 0)
            return std::nullopt; // data after padding
        group = (group << 6) | value;
        if (++filled == 4) {
            write[0] = static_cast<uint8_t>(group >> 16);
            write[1] = static_cast<uint8_t>(group >> 8);
            write[2] = static_cast<uint8_t>(group);
            write += 3;
            group = 0;
            filled = 0;
        }
    }
    // Padding is required: "TWE" ends at 3 + 0 and fails, "TWE=" ends at 3 + 1.
    if (filled + padCount != 0 && filled + padCount != 4)
        return std::nullopt;
    // Two sextets hold 12 bits, one byte and 4 spare bits; three hold 18, two bytes and 2 spare.
    // "TQ" gives 19 * 64 + 16 = 1232, and 1232 >> 4 is 77, "M".
    if (filled == 2) {
        *write++ = static_cast<uint8_t>(group >> 4);
    } else if (filled == 3) {
        *write++ = static_cast<uint8_t>(group >> 10);
        *write++ = static_cast<uint8_t>(group >> 2);
    }
    out.resize(static_cast<size_t>(write - out.data()));
    return out;
}

std::string Base64::encode(const uint8_t* data, size_t size)
{
    // Rounds up to whole groups: 4 bytes make 2 groups, so 8 characters.
    std::string out((size + 2) / 3 * 4, '=');
    char* write = out.data();
    size_t i = 0;
    for (; i + 3 <= size; i += 3, write += 4) {
        uint32_t group = (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2];
        write[0] = alphabet[(group >> 18) & 63];
        write[1] = alphabet[(group >> 12) & 63];
        write[2] = alphabet[(group >> 6) & 63];
        write[3] = alphabet[group & 63];
    }
    size_t rest = size - i;
    if (rest > 0) { // the string was made full of "=", so the padding is already there
        uint32_t group = uint32_t(data[i]) << 16;
        if (rest == 2)
            group |= uint32_t(data[i + 1]) << 8;
        write[0] = alphabet[(group >> 18) & 63];
        write[1] = alphabet[(group >> 12) & 63];
        if (rest == 2)
            write[2] = alphabet[(group >> 6) & 63];
    }
    return out;
}

} // namespace tavren
