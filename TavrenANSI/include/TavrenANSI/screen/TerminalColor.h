#pragma once

#include "TavrenANSI/screen/ANSIColorIndex.h"

#include <cstdint>

namespace tavren {

// A cell colour: an entry of the 256-colour space, a direct RGB colour, or the palette's default
// (entry 7 as a foreground, entry 0 as a background).  Four bytes, so that a cell stays small; the
// bytes a kind does not use are always zero, which keeps equality a plain comparison.
class TerminalColor {
public:
    enum class Kind : std::uint8_t { defaultColor, palette, rgb };

    constexpr TerminalColor() = default;
    constexpr explicit TerminalColor(ANSIColorIndex index)
        : TerminalColor(Kind::palette, static_cast<std::uint8_t>(index), 0, 0)
    {
    }

    static constexpr TerminalColor defaultColor() { return TerminalColor(); }
    static constexpr TerminalColor palette(std::uint8_t index)
    {
        return TerminalColor(Kind::palette, index, 0, 0);
    }
    static constexpr TerminalColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        return TerminalColor(Kind::rgb, r, g, b);
    }

    constexpr Kind kind() const { return kind_; }
    constexpr bool isDefault() const { return kind_ == Kind::defaultColor; }
    constexpr bool isPalette() const { return kind_ == Kind::palette; }
    constexpr bool isRGB() const { return kind_ == Kind::rgb; }
    // The palette index; meaningful for palette colours only.
    constexpr std::uint8_t index() const { return first_; }
    // The components; meaningful for RGB colours only.
    constexpr std::uint8_t red() const { return first_; }
    constexpr std::uint8_t green() const { return second_; }
    constexpr std::uint8_t blue() const { return third_; }

    constexpr bool operator==(const TerminalColor&) const = default;

private:
    constexpr TerminalColor(Kind kind, std::uint8_t first, std::uint8_t second, std::uint8_t third)
        : kind_(kind)
        , first_(first)
        , second_(second)
        , third_(third)
    {
    }

    Kind kind_ = Kind::defaultColor;
    std::uint8_t first_ = 0;
    std::uint8_t second_ = 0;
    std::uint8_t third_ = 0;
};

static_assert(sizeof(TerminalColor) == 4);

} // namespace tavren
