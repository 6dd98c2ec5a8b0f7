#pragma once

#include "MimeParsing/TextEncoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace tavren {

// The one way from bytes in a character set to UTF-8 text, over ICU.  Every decoder of the mail libraries
// goes through here, so that no code page is written by hand.  Safe on any thread: each thread keeps its
// own open converters.
class CharsetConverter {
public:
    CharsetConverter() = delete;

    // The text of the bytes, or nothing when they are not valid in the encoding (an unknown encoding
    // included).  Bytes that the set leaves undefined count as not valid.
    static std::optional<std::string> decode(std::string_view bytes, const TextEncoding& encoding);

    // The encoding that the IANA registry knows under this name or one of its aliases, or nothing.
    static std::optional<TextEncoding> ianaEncoding(std::string_view charsetName);

    static bool isValidUTF8(std::string_view bytes);
    // Every ill-formed sequence becomes one U+FFFD per maximal subpart, as Unicode recommends.
    static std::string decodeUTF8Replacing(std::string_view bytes);
    // ISO 8859-1 accepts every byte, so this always yields text.
    static std::string decodeLatin1(std::string_view bytes);

    // Short ways past ICU (UTF-8 checked in place, ASCII-only text in an ASCII-compatible set copied);
    // the tests turn them off to compare against ICU alone.
    static void setFastPathsEnabled(bool enabled);
    static bool fastPathsEnabled();
};

} // namespace tavren
