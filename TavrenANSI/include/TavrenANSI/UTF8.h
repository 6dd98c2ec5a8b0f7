#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The one UTF-8 codec of the project: the parser's byte path, file names from ZMODEM, art files, copied
// text and key input all decode and encode through here.  A sequence counts only when it is the shortest
// form of a Unicode scalar value: overlong forms (C0 80 for NUL) and UTF-16 surrogates would smuggle
// characters past checks.
namespace tavren::utf8 {

inline constexpr char32_t replacement = 0xFFFD;

constexpr bool isScalar(char32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Continuation bytes that follow a lead byte, or 0 for a byte that does not start a longer sequence.
constexpr int continuations(std::uint8_t lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
        return 1;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 2;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 3;
    return 0;
}

// The bits of the scalar that a lead byte with `count` continuations carries.
constexpr char32_t leadBits(std::uint8_t lead, int count)
{
    constexpr std::uint8_t masks[] = { 0x7F, 0x1F, 0x0F, 0x07 };
    return lead & masks[count];
}

constexpr bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// Whether a value assembled from a lead byte and `count` continuations is a character: in the range its
// length is for (not overlong) and a scalar.
constexpr bool isShortestScalar(char32_t value, int count)
{
    constexpr char32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };
    return value >= smallest[count] && isScalar(value);
}

// Decodes the one complete, valid character at the start of `bytes` into `scalar` and returns its length;
// 0 (and `scalar` untouched) when the bytes there are malformed, truncated or empty.
constexpr std::size_t decode(std::span<const std::uint8_t> bytes, char32_t& scalar)
{
    if (bytes.empty())
        return 0;
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        scalar = lead;
        return 1;
    }
    const int count = continuations(lead);
    if (count == 0 || bytes.size() < static_cast<std::size_t>(count) + 1)
        return 0;
    char32_t value = leadBits(lead, count);
    for (int i = 1; i <= count; ++i) {
        if (!isContinuation(bytes[static_cast<std::size_t>(i)]))
            return 0;
        value = (value << 6) | (bytes[static_cast<std::size_t>(i)] & 0x3F);
    }
    if (!isShortestScalar(value, count))
        return 0;
    scalar = value;
    return static_cast<std::size_t>(count) + 1;
}

inline std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

// Reads the character at `at` and moves `at` past it.  A malformed or truncated sequence yields U+FFFD
// and consumes one byte, so that every input is read to its end and the rest is looked at again.
inline char32_t next(std::string_view text, std::size_t& at)
{
    char32_t scalar = replacement;
    const std::size_t length = decode(bytesOf(text).subspan(at), scalar);
    at += length == 0 ? 1 : length;
    return scalar;
}

constexpr bool isValid(std::span<const std::uint8_t> bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t ignored = 0;
        const std::size_t length = decode(bytes.subspan(at), ignored);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

inline bool isValid(std::string_view text)
{
    return isValid(bytesOf(text));
}

// Appends the UTF-8 form of a scalar; anything that is not a scalar (a surrogate, beyond U+10FFFF) becomes
// U+FFFD.
inline void append(std::string& out, char32_t c)
{
    if (!isScalar(c))
        c = replacement;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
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

} // namespace tavren::utf8
