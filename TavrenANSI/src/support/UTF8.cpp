/*
 * Converts between single code points and UTF-8 bytes, putting U+FFFD in place of what is not a
 * scalar in both directions. No state is kept between calls; a reader walks a text by passing the
 * same index to next until it reaches the end.
 */
#include "support/UTF8.h"

#include <cstdint>

namespace tavren::utf8 {

namespace {

constexpr char32_t replacement = 0xFFFD;

bool isScalar(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

} // namespace

void append(std::string& out, char32_t c)
{
    if (!isScalar(c))
        c = replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC is split into 4, 6 and 6 bits and gives E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

char32_t next(std::string_view text, std::size_t& at)
{
    // The caller must keep `at` below text.size().
    const auto lead = static_cast<std::uint8_t>(text[at]);
    ++at;
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t c = 0;
    // The lowest value that needs this length. C0 80 would decode to 0, below 0x80, so it is
    // refused as overlong.
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, smallest = 0x10000;
    } else {
        return replacement;
    }
    // `at` already stands past the lead byte, so only the continuation bytes must remain, and
    // every early return leaves exactly one byte consumed.
    if (text.size() - at < static_cast<std::size_t>(length - 1))
        return replacement;
    for (int i = 0; i < length - 1; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
        if ((byte & 0xC0) != 0x80)
            return replacement;
        c = (c << 6) | (byte & 0x3F);
    }
    // Overlong forms and surrogates are malformed; only the lead byte is taken so the rest is re-read.
    if (c < smallest || !isScalar(c))
        return replacement;
    at += static_cast<std::size_t>(length - 1);
    return c;
}

} // namespace tavren::utf8
