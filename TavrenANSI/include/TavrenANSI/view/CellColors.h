#pragma once

#include "TavrenANSI/screen/ANSIPalette.h"
#include "TavrenANSI/screen/TerminalProfile.h"
#include "TavrenANSI/screen/TextAttributes.h"

#include <memory>

namespace tavren {

using CellRGB = ANSIPalette::RGB;

// What the renderer asks of a palette: the two colours a cell's attributes are drawn in, and the colour
// of entry 0, which the renderer leaves unpainted so that the surface under the grid shows.
class CellColors {
public:
    struct Resolved {
        CellRGB foreground;
        CellRGB background;
    };

    virtual ~CellColors() = default;
    virtual Resolved resolve(const TextAttributes& attributes) const = 0;
    virtual CellRGB entry0() const = 0;
};

// A palette's colours as the renderer draws them.
class PaletteColors final : public CellColors {
public:
    explicit PaletteColors(const ANSIPalette& palette, TerminalProfile profile = TerminalProfile::bbsClassic)
        : palette_(palette)
        , profile_(profile)
    {
    }

    // The board palette, which the terminal view always draws with.
    static std::shared_ptr<const CellColors> tavren()
    {
        static const auto colors = std::make_shared<const PaletteColors>(ANSIPalette::tavren());
        return colors;
    }

    Resolved resolve(const TextAttributes& attributes) const override
    {
        ANSIPalette::Colors colors = palette_.resolve(attributes, profile_);
        return { colors.fg, colors.bg };
    }
    CellRGB entry0() const override { return palette_.named16()[0]; }
    const ANSIPalette& palette() const { return palette_; }

private:
    ANSIPalette palette_;
    TerminalProfile profile_;
};

} // namespace tavren
