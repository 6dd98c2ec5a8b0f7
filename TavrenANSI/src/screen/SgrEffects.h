#pragma once

#include "screen/PackedAttributes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tavren {

// What each SGR code does, as bits of the packed attributes, for applying an ordinary colour change
// without a branch per code.  Every code but the extended colours keeps some bits and sets the others
// to constants, `(a & keep) | set`; a palette colour (38;5;n, 48;5;n) is one colour's four bytes.  The
// table is read off ANSIScreen's own code-by-code rules (ANSIScreenSGR.cpp), so the two cannot disagree.
class SgrEffects {
public:
    // Built on first use.
    static const SgrEffects& table();

    // Applies an inline list of codes read without colons and returns true, or returns false and changes
    // nothing for one with an extended colour other than a palette entry (or one cut short), which the
    // general rules then apply.
    bool apply(PackedAttributes& attributes, const std::uint16_t* values, std::size_t count) const
    {
        PackedAttributes a = attributes;
        for (std::size_t i = 0; i < count;) {
            const std::uint16_t code = values[i];
            if (code >= codeCount) {
                ++i;
                continue;
            }
            const Effect& effect = effects_[code];
            if (!effect.extended) {
                a.colors = (a.colors & effect.keepColors) | effect.setColors;
                a.flags = static_cast<std::uint8_t>((a.flags & effect.keepFlags) | effect.setFlags);
                ++i;
                continue;
            }
            if (i + 2 >= count || values[i + 1] != 5)
                return false;
            const Palette& palette = palettes_[code == 38 ? 1 : 0];
            const std::uint64_t entry = values[i + 2] > 0xFF ? 0xFF : values[i + 2];
            a.colors = (a.colors & palette.keep) | palette.entryZero | (entry << palette.indexShift);
            i += 3;
        }
        attributes = a;
        return true;
    }

private:
    SgrEffects();

    static constexpr std::uint16_t codeCount = 108; // codes from here on do nothing

    struct Effect {
        std::uint64_t keepColors = ~std::uint64_t(0);
        std::uint64_t setColors = 0;
        std::uint8_t keepFlags = 0xFF;
        std::uint8_t setFlags = 0;
        bool extended = false; // 38 and 48
    };
    // A palette colour's bits: those of entry 0 with the index in one byte.
    struct Palette {
        std::uint64_t keep = 0; // every colour bit but this colour's
        std::uint64_t entryZero = 0;
        int indexShift = 0;
    };

    std::array<Effect, codeCount> effects_;
    std::array<Palette, 2> palettes_; // the background's, the foreground's
};

} // namespace tavren
