#pragma once

#include "TavrenANSI/screen/ANSIColorIndex.h"
#include "TavrenANSI/screen/TerminalProfile.h"
#include "TavrenANSI/screen/TextAttributes.h"

#include <array>
#include <cstdint>

namespace tavren {

// Sixteen named colours with the 256-colour lookup, and the rule that turns a cell's attributes into
// the two colours that are drawn.
class ANSIPalette {
public:
    struct RGB {
        std::uint8_t r = 0;
        std::uint8_t g = 0;
        std::uint8_t b = 0;

        constexpr RGB() = default;
        constexpr RGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
            : r(red)
            , g(green)
            , b(blue)
        {
        }
        constexpr bool operator==(const RGB&) const = default;
    };

    struct Colors {
        RGB fg;
        RGB bg;
        constexpr bool operator==(const Colors&) const = default;
    };

    using Named16 = std::array<RGB, 16>;

    // The classic board colours' blue is light for text, so a blue background takes this dark one.
    static const RGB tavrenBlueBackground;

    constexpr explicit ANSIPalette(const Named16& named16)
        : named16_(named16)
    {
    }

    // The board palette (bbsClassic) and xterm's (modern); built once.
    static const ANSIPalette& tavren();
    static const ANSIPalette& xterm();
    static const ANSIPalette& forProfile(TerminalProfile profile);

    const Named16& named16() const { return named16_; }
    RGB operator[](ANSIColorIndex index) const { return named16_[static_cast<std::size_t>(index)]; }
    // 0-15 the named colours, 16-231 the 6 x 6 x 6 cube, 232-255 the grey ramp 8, 18, ... 238.
    RGB byPaletteIndex(std::uint8_t index) const;
    // The colours to draw; the profile does not change them (pick the palette with forProfile).
    Colors resolve(const TextAttributes& attributes, TerminalProfile profile) const;

private:
    RGB foreground(const TextAttributes& attributes) const;
    RGB background(const TerminalColor& color) const;

    Named16 named16_;
};

inline constexpr ANSIPalette::RGB ANSIPalette::tavrenBlueBackground { 0, 0, 160 };

} // namespace tavren
