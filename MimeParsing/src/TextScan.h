#pragma once

// Small text helpers shared by the two mail readers.  Texts are UTF-8 in std::string; the markers the
// readers look for are ASCII, so byte-wise search and ASCII case folding find exactly what they should.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavren::mailtext {

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

inline char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowercased(std::string_view text);
// Spaces and tabs only.
std::string_view trimBlanks(std::string_view text);
// White space and line breaks as Unicode counts them (ASCII controls, NEL, NBSP, the Zs spaces, LS, PS).
std::string_view trimWhitespaceAndNewlines(std::string_view text);
// Is the text at `at` one white-space or line-break character?  Its length in bytes, or 0.
std::size_t whitespaceLengthAt(std::string_view text, std::size_t at);

// Position of `needle` in `text` without regard to ASCII case, or npos.
std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);
inline bool containsIgnoringCase(std::string_view text, std::string_view needle)
{
    return findIgnoringCase(text, needle) != std::string_view::npos;
}
inline bool contains(std::string_view text, std::string_view needle)
{
    return text.find(needle) != std::string_view::npos;
}
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Pieces between the separators, empty ones kept (as many pieces as separators plus one).
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, std::string_view separator);

// Every CR LF pair becomes a single LF.
std::string replacingCRLF(std::string_view text);
inline std::string_view droppingTrailingCR(std::string_view line)
{
    return (!line.empty() && line.back() == '\r') ? line.substr(0, line.size() - 1) : line;
}

// The byte that two hexadecimal digits spell, or nothing.
std::optional<unsigned char> hexByte(char high, char low);

// Base64 of the standard alphabet, strict: no character outside the alphabet, whole groups of four with
// "=" padding only at the end.  Empty text is no bytes.
std::optional<std::string> decodeBase64Strict(std::string_view text);
// The text without any carriage return or line feed.
std::string removingLineBreaks(std::string_view text);
// decodeBase64Strict(removingLineBreaks(text)) in one pass, without the copy.
std::optional<std::string> decodeBase64SkippingLineBreaks(std::string_view text);

// Text in which `& < > "` can stand inside a double-quoted HTML attribute.
std::string htmlAttributeEscaped(std::string_view text);

} // namespace tavren::mailtext
