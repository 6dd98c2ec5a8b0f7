/*
 * Searches, trims, splits, escapes and decodes text without changing its input. Functions that
 * return views hand back parts of the caller's buffer, which must outlive them; those that build
 * new text return strings of their own. The two base64 readers rest on lookup tables made at
 * compile time that differ only in how they class line breaks. Both readers size the output for
 * the largest case, write through a raw pointer and cut the string to what was written.
 */
#include "TextScan.h"

#include "TavrenANSI/UTF8.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace tavren::mailtext {
namespace {

// Digits have the values 0 to 63, and the three markers each have a bit of 64 or higher set.
// OR-ing four values and comparing with 64 therefore tells in one test whether all four are
// digits. A new marker must keep to this.
constexpr std::uint8_t notBase64 = 255;
constexpr std::uint8_t lineBreak = 254;
constexpr std::uint8_t padValue = 64;

constexpr std::array<std::uint8_t, 256> makeBase64Values()
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<std::uint8_t, 256> values {};
    // Zero is the value of "A", so without this fill each byte outside the alphabet would decode
    // as that letter.
    values.fill(notBase64);
    for (std::uint8_t i = 0; i < 64; ++i)
        values[static_cast<std::uint8_t>(alphabet[i])] = i;
    values['='] = padValue;
    return values;
}
constexpr std::array<std::uint8_t, 256> base64Values = makeBase64Values();

// A separate table, so that the strict reader goes on refusing line breaks.
constexpr std::array<std::uint8_t, 256> makeValuesWithLineBreaks()
{
    std::array<std::uint8_t, 256> values = makeBase64Values();
    values['\r'] = lineBreak;
    values['\n'] = lineBreak;
    return values;
}
constexpr std::array<std::uint8_t, 256> valuesWithLineBreaks = makeValuesWithLineBreaks();

// Covers only characters beyond ASCII; whitespaceLengthAt settles the ASCII ones before it asks
// here.
bool isUnicodeSpace(char32_t c)
{
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029
        || c == 0x202F || c == 0x205F || c == 0x3000;
}

} // namespace

// Bytes outside "A" to "Z" stay as they are, so multi-byte characters survive and positions in the
// result match those in the input.
std::string lowercased(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = asciiLower(c);
    return lower;
}

std::string_view trimBlanks(std::string_view text)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    // Stopping at begin keeps a text of blanks alone from running below it; the result is then an
    // empty view.
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// The byte is read unchecked, so `at` must be less than text.size().
std::size_t whitespaceLengthAt(std::string_view text, std::size_t at)
{
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D))
        return 1;
    // These are the UTF-8 lead bytes of the characters in isUnicodeSpace: C2 for U+0085 and
    // U+00A0, E1 for U+1680, E2 for those from U+2000 to U+205F, E3 for U+3000. Other text leaves
    // here without being decoded. A space added there with another lead byte must be added here
    // too.
    if (c != 0xC2 && c != 0xE1 && c != 0xE2 && c != 0xE3)
        return 0;
    char32_t scalar = 0;
    const std::size_t length = utf8::decode(utf8::bytesOf(text).subspan(at), scalar);
    return length > 0 && isUnicodeSpace(scalar) ? length : 0;
}

std::string_view trimWhitespaceAndNewlines(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = whitespaceLengthAt(text, begin);
        if (length == 0)
            break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back over one character: the white space we know is one to three bytes long.
        std::size_t start = end - 1;
        // For U+3000 (E3 80 80) start moves from the last 80 back to E3, where end - start is 3.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 3)
            --start;
        std::size_t length = whitespaceLengthAt(text, start);
        // The character must end exactly at end. With the bytes C2 A0 80 the step back reaches C2,
        // but the space there is two bytes long and not three, so the stray 80 stays in the text.
        if (length == 0 || start + length != end)
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty())
        return from <= text.size() ? from : std::string_view::npos;
    const char first = asciiLower(needle[0]);
    const char firstUpper = (first >= 'a' && first <= 'z') ? static_cast<char>(first - 'a' + 'A') : first;
    // Compares from the second character on, because the callers have matched the first. They also
    // make sure that the whole needle fits at `at`, so no index runs past the text.
    auto matchesAt = [&](std::size_t at) {
        for (std::size_t i = 1; i < needle.size(); ++i)
            if (asciiLower(text[at + i]) != asciiLower(needle[i]))
                return false;
        return true;
    };
    if (first == firstUpper) {
        // A first character without case ("<" of a tag): let memchr find the candidates.
        std::size_t at = from;
        while (at + needle.size() <= text.size()) {
            // The length covers only places where the needle still fits: in 10 bytes of text, a
            // needle of 3 searched from 0 gives memchr 8 bytes, positions 0 to 7.
            const void* found = std::memchr(text.data() + at, first, text.size() - needle.size() + 1 - at);
            if (!found)
                break;
            at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
            if (matchesAt(at))
                return at;
            ++at;
        }
        return std::string_view::npos;
    }
    for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
        char c = text[at];
        if ((c == first || c == firstUpper) && matchesAt(at))
            return at;
    }
    return std::string_view::npos;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    return true;
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    // An empty separator would be found at start again and again without moving on, so the text
    // comes back as a single piece.
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos)
            break;
        pieces.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    // The rest is added even when empty: "a,b," split at "," gives "a", "b" and "".
    pieces.push_back(text.substr(start));
    return pieces;
}

std::string replacingCRLF(std::string_view text)
{
    // An empty view may have no data at all, which memchr must not be given.
    if (text.empty())
        return {};
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (;;) {
        const void* found = std::memchr(text.data() + start, '\r', text.size() - start);
        if (!found)
            break;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
        if (at + 1 < text.size() && text[at + 1] == '\n') {
            out.append(text.substr(start, at - start));
            start = at + 1; // the line feed is copied with the next run
        } else {
            // A carriage return without a line feed after it is kept, so "\r\r\n" becomes "\r\n".
            out.append(text.substr(start, at + 1 - start));
            start = at + 1;
        }
    }
    out.append(text.substr(start));
    return out;
}

std::optional<unsigned char> hexByte(char high, char low)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // Zero is a valid digit, so a negative number has to mark the failure.
        return -1;
    };
    int h = digit(high), l = digit(low);
    if (h < 0 || l < 0)
        return std::nullopt;
    return static_cast<unsigned char>(h * 16 + l);
}

std::optional<std::string> decodeBase64Strict(std::string_view text)
{
    // This also lets the loop read four bytes at a time without passing the end.
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.resize(text.size() / 4 * 3);
    char* write = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size; i += 4) {
        std::uint8_t a = base64Values[in[i]], b = base64Values[in[i + 1]], c = base64Values[in[i + 2]],
                     d = base64Values[in[i + 3]];
        // Four digits of 6 bits make 24 bits, or three bytes: "TWFu" has the values 19, 22, 5 and
        // 46, which join to 0x4D616E, the text "Man".
        if ((a | b | c | d) < 64) {
            std::uint32_t whole
                = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
            write[0] = static_cast<char>(whole >> 16);
            write[1] = static_cast<char>(whole >> 8);
            write[2] = static_cast<char>(whole);
            write += 3;
            continue;
        }
        // Only the last group may hold padding: "xx==" or "xxx=".
        if (i + 4 != size || a >= 64 || b >= 64)
            return std::nullopt;
        // One byte is left, all of a and the top two bits of b: "TQ==" has 19 and 16, and 76 | 1
        // is 77, "M".
        if (c == padValue && d == padValue) {
            *write++ = static_cast<char>((a << 2) | (b >> 4));
        } else if (c < 64 && d == padValue) {
            // Three digits hold two bytes: "TWE=" gives "Ma".
            std::uint32_t whole
                = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
            *write++ = static_cast<char>(whole >> 16);
            *write++ = static_cast<char>(whole >> 8);
        } else {
            // Refuses a foreign byte in the last two places and a digit after padding, as in
            // "TQ=x".
            return std::nullopt;
        }
    }
    // Padding leaves one or two of the reserved bytes unwritten, and they must not show up in the
    // result.
    out.resize(static_cast<std::size_t>(write - out.data()));
    return out;
}

std::optional<std::string> decodeBase64SkippingLineBreaks(std::string_view text)
{
    std::string out;
    // A group written uses up at least four bytes of input, so the writes through the raw pointer
    // stay inside this size.
    out.resize(text.size() / 4 * 3 + 3);
    char* write = out.data();
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::uint8_t quad[4];
    int filled = 0;
    bool padded = false; // a group with "=" was read: only line breaks may follow
    for (std::size_t i = 0; i < size;) {
        // Whole groups between line breaks take the short way.
        if (filled == 0 && i + 4 <= size) {
            std::uint8_t a = valuesWithLineBreaks[in[i]], b = valuesWithLineBreaks[in[i + 1]],
                         c = valuesWithLineBreaks[in[i + 2]], d = valuesWithLineBreaks[in[i + 3]];
            // When the test fails, i has not moved, and the code below takes the same bytes one by
            // one. In "TW\nFu" the break spoils the first four, so T, W, F and u are gathered in
            // quad instead.
            if ((a | b | c | d) < 64) {
                // Data after padding is refused, as in "TQ==\nTWFu", because the strict reader
                // allows padding in the last group only.
                if (padded)
                    return std::nullopt;
                std::uint32_t whole
                    = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
                write[0] = static_cast<char>(whole >> 16);
                write[1] = static_cast<char>(whole >> 8);
                write[2] = static_cast<char>(whole);
                write += 3;
                i += 4;
                continue;
            }
        }
        std::uint8_t value = valuesWithLineBreaks[in[i++]];
        if (value == lineBreak)
            continue;
        // A "=" gets past this test, since only the full group shows whether it stands in a
        // permitted place; "=TWF" is gathered and then refused below.
        if (value == notBase64 || padded)
            return std::nullopt;
        quad[filled++] = value;
        if (filled < 4)
            continue;
        filled = 0;
        std::uint8_t a = quad[0], b = quad[1], c = quad[2], d = quad[3];
        if ((a | b | c | d) < 64) {
            std::uint32_t whole
                = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | d;
            write[0] = static_cast<char>(whole >> 16);
            write[1] = static_cast<char>(whole >> 8);
            write[2] = static_cast<char>(whole);
            write += 3;
        } else if (a < 64 && b < 64 && c == padValue && d == padValue) {
            *write++ = static_cast<char>((a << 2) | (b >> 4));
            padded = true;
        } else if (a < 64 && b < 64 && c < 64 && d == padValue) {
            std::uint32_t whole
                = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6);
            *write++ = static_cast<char>(whole >> 16);
            *write++ = static_cast<char>(whole >> 8);
            padded = true;
        } else {
            return std::nullopt;
        }
    }
    // An unfinished group, such as "TQ=", matches the strict reader's refusal of a length that is
    // not a multiple of four.
    if (filled != 0)
        return std::nullopt;
    out.resize(static_cast<std::size_t>(write - out.data()));
    return out;
}

std::string removingLineBreaks(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\r' && c != '\n')
            out.push_back(c);
    return out;
}

std::string htmlAttributeEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Each input character is looked at once, so the ampersands written here are not escaped
    // again. Text that already holds "&lt;" becomes "&amp;lt;", so escaping twice changes the
    // result.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

} // namespace tavren::mailtext
