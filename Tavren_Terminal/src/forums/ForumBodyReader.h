#pragma once

#include <QVarLengthArray>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavren {

// A message body as the forums show it: the text the terminal parser prints, and where the colour changes.
// The body is read by a fresh parser; printed characters and C0 controls become text, each SGR sequence a
// list of codes at the text offset where it applies.  Everything else a body could ask for (cursor moves,
// board commands, pictures, sounds, replies) is dropped and never acted on, and an unfinished sequence at
// the end is dropped too.  An ESC before a character that starts no sequence the terminal knows is dropped
// alone, so "a ESC x b" reads "axb".
struct ForumBody {
    // The codes of one sequence: a handful, kept inline (a body of art holds thousands of sequences).
    using Codes = QVarLengthArray<std::int64_t, 6>;
    struct ColourChange {
        std::size_t at = 0; // offset into `text`
        // The codes in order: a bare ESC [ m is { 0 }; empty pieces (ESC [ ; m), pieces that are no decimal
        // number and the extended colours (38 and 48 with their arguments, colon forms too) give none.
        Codes parameters;
        bool droppedCodes = false; // a piece other than an empty one gave no code
        bool operator==(const ColourChange&) const = default;
    };
    std::u32string text;
    std::vector<ColourChange> colours;
    bool operator==(const ForumBody&) const = default;
};

// A reading as it goes, for callers that turn the text into something else at once: the same text and
// colour changes a `ForumBody` collects, in body order.
class ForumBodySink {
public:
    virtual ~ForumBodySink() = default;
    // Printed characters and C0 controls, Unicode scalar values.
    virtual void text(std::u32string_view characters) = 0;
    // A colour change applying from the end of the text given so far.
    virtual void colourChange(const ForumBody::Codes& parameters, bool droppedCodes) = 0;
};

class ForumBodyReader {
public:
    // The body's UTF-8 bytes.
    static ForumBody read(std::string_view utf8);
    static void read(std::string_view utf8, ForumBodySink& sink);
    // The codes of one SGR parameter text (the bytes between "[" and "m").
    static ForumBody::Codes sgrCodes(std::string_view parameters, bool* dropped = nullptr);
};

} // namespace tavren
