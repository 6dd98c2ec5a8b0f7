#pragma once

#include "TavrenANSI/screen/TerminalColor.h"

namespace tavren {

// Colours and flags of a cell.  The flags are single bits so that the whole value takes nine bytes.
// A value-initialised TextAttributes{} is the default: white (entry 7) on black (entry 0), no flag;
// note that these are palette entries, not the `default` colour.
struct TextAttributes {
    TerminalColor foreground = TerminalColor::palette(7);
    TerminalColor background = TerminalColor::palette(0);
    bool bold : 1 = false;
    bool dim : 1 = false;
    bool italic : 1 = false;
    bool underline : 1 = false;
    bool blink : 1 = false;
    bool reverse : 1 = false;
    bool strikethrough : 1 = false;
    bool hidden : 1 = false;

    static constexpr TextAttributes defaults() { return TextAttributes {}; }

    // The short form: two named colours and four flags; dim, italic, strikethrough and hidden are off.
    static constexpr TextAttributes withColors(ANSIColorIndex foreground, ANSIColorIndex background,
        bool bold = false, bool underline = false, bool blink = false, bool reverse = false)
    {
        TextAttributes attributes;
        attributes.foreground = TerminalColor(foreground);
        attributes.background = TerminalColor(background);
        attributes.bold = bold;
        attributes.underline = underline;
        attributes.blink = blink;
        attributes.reverse = reverse;
        return attributes;
    }

    constexpr bool operator==(const TextAttributes&) const = default;
};

static_assert(sizeof(TextAttributes) == 9);

} // namespace tavren
