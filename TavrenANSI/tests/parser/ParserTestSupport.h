#pragma once

#include "TavrenANSI/parser/ANSIParser.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Escape sequences in tests are written as ESC "[2J", OSC_START "..." BEL.
#define ESC "\x1b"
#define BEL "\x07"
#define ST ESC "\\"

namespace tavren::test {

inline std::span<const std::uint8_t> bytesOf(std::string_view text)
{
    return { reinterpret_cast<const std::uint8_t*>(text.data()), text.size() };
}

// Feeds the input in chunks of at most `chunk` bytes into one buffer, as the terminal window does.
// Where the fast path gathers printed characters into runs depends on the chunks, so the runs are
// given as one print per character, as the reference path gives them.
inline std::vector<ANSIAction> feedInChunks(ANSIParser& parser, std::string_view input, std::size_t chunk)
{
    std::vector<ANSIAction> out;
    for (std::size_t at = 0; at < input.size(); at += chunk)
        parser.feed(bytesOf(input.substr(at, chunk)), out);
    return withPrintRunsExpanded(out);
}

// Runs of printed characters expanded, as in feedInChunks.
inline std::vector<ANSIAction> parse(std::string_view input, bool fastPath = true)
{
    ANSIParser parser;
    parser.setFastPathEnabled(fastPath);
    return withPrintRunsExpanded(parser.feed(input));
}

} // namespace tavren::test
