#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tavren::mailtext {

// One RFC 2047 encoded word found in a text: "=?" charset "?" letter "?" text "?=".
struct EncodedWordMatch {
    std::size_t begin = 0; // of "=?"
    std::size_t end = 0; // after "?="
    std::string_view charset;
    char letter = 0;
    std::string_view text;
};

// The leftmost encoded word at or after `from`, matched as the regular expression
// "=\?([^?]+)\?([BbQq])\?([^?]*)\?=" would, or with `charsetStopsAtWhitespace` as "=\?([^?\s]+)\?…".
// A scan instead of a regular-expression engine: every group is a run up to a fixed character, so a
// single pass decides each start.
std::optional<EncodedWordMatch> findEncodedWord(
    std::string_view text, std::size_t from, bool charsetStopsAtWhitespace);

} // namespace tavren::mailtext
