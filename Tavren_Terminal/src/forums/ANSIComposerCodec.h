#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tavren {

// The composer's text as runs of one colour each, and its ANSI form: what a terminal caller sees in the
// same 16 colours.  Every colour is written from a reset, so each change stands alone, and text without
// colour is written as it is.
class ANSIComposerCodec {
public:
    struct Run {
        QString text;
        std::optional<int> colour; // a palette index 0 to 15; none: the default colour
        bool operator==(const Run&) const = default;
    };

    static constexpr int paletteSize = 16;

    ANSIComposerCodec() = delete;

    static QString encode(const std::vector<Run>& runs);
    // Foreground colours only; backgrounds, blinking, extended colours and every other sequence go.
    static std::vector<Run> decode(const QString& ansi);
    // Whether decoding drops codes that a later encoding would lose (backgrounds, blinking, extended colours,
    // sequences other than SGR).
    static bool losesCodes(const QString& ansi);

    static QString colourName(int index);
    // "ESC[0;31m" for 1, "ESC[0;1;33m" for 11.
    static QString colourSequence(int index);
    static QString endSequence();
};

} // namespace tavren
