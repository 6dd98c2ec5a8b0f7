#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// A message body as the forums show it: the text the terminal parser prints, and where the colour changes.
// The body is read by a fresh parser; printed characters and C0 controls become text, each SGR sequence a
// parameter list at the text offset where it applies.  Everything else a body could ask for (cursor moves,
// board commands, pictures, sounds, replies) is dropped and never acted on, and an unfinished sequence at
// the end is dropped too.
struct ForumBody {
    struct ColourChange {
        std::size_t at = 0; // offset into `text`
        std::vector<std::int64_t> parameters; // as the terminal reads them: a bare ESC [ m is { 0 }
        bool operator==(const ColourChange&) const = default;
    };
    std::u32string text;
    std::vector<ColourChange> colours;
    bool operator==(const ForumBody&) const = default;
};

class ForumBodyReader {
public:
    // The body's UTF-8 bytes.
    static ForumBody read(std::string_view utf8);
};

} // namespace tavren
