#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavren {

// One styled piece of a chat body.  Texts are UTF-8.
struct RichRun {
    RichRun() = default;
    explicit RichRun(std::string text)
        : text(std::move(text))
    {
    }

    std::string text;
    bool isEmphasis = false;
    bool isStrong = false;
    bool isStrikethrough = false;
    bool isCode = false;
    // A code chip's pieces (the two narrow no-break spaces and the code) carry the secondary colour at
    // this opacity as their background; 0 means no background.
    double chipBackgroundOpacity = 0.0;
    std::string link; // empty: no link

    bool sameStyle(const RichRun& other) const;
    bool operator==(const RichRun&) const = default;
};

// The styled text of one body: runs in order, neighbours of equal style merged.
struct RichText {
    std::vector<RichRun> runs;

    std::string plainText() const;
    bool operator==(const RichText&) const = default;
};

// Chat bodies: inline Markdown (emphasis, strong, strike-through, code, links), code set off as chips,
// bare web addresses made clickable, and quote blocks split from text blocks.
class ChatRichText {
public:
    struct Block {
        enum class Kind { text, quote };
        Kind kind = Kind::text;
        std::string text;

        static Block textBlock(std::string text) { return { Kind::text, std::move(text) }; }
        static Block quoteBlock(std::string text) { return { Kind::quote, std::move(text) }; }
        bool operator==(const Block&) const = default;
    };

    static constexpr const char* narrowNoBreakSpace = "\u202F";
    static constexpr double chipOpacity = 0.2;
    static constexpr double quoteBackgroundOpacity = 0.12;

    ChatRichText() = delete;

    // The work grows in proportion to the body whatever its shape (a board writes it); `work`, when
    // given, receives the bytes, runs and delimiters the layout looked at or copied.
    static RichText attributed(std::string_view body, std::size_t* work = nullptr);
    // Link targets of the body, each once, in order of first appearance.
    static std::vector<std::string> links(std::string_view body);
    // The body split into quote and text blocks, or none when it holds no quote.
    static std::optional<std::vector<Block>> blocks(std::string_view body);

    // Links a chat body may carry: http and https (any case) and the application's own "tavren" links.
    // Checked when a link is made and again when it is clicked.
    static bool isAllowedLink(std::string_view url);
    // Only these schemes come from the link detector.
    static bool isDetectableScheme(std::string_view url);
    static std::string scheme(std::string_view url); // lower case; empty when the text has none
};

} // namespace tavren
