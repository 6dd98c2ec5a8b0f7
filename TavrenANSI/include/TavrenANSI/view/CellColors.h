#pragma once

#include "TavrenANSI/TextAttributes.h"

#include <cstdint>

namespace tavren {

// One opaque colour as the palette gives it: three bytes.
struct CellRGB {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    constexpr bool operator==(const CellRGB&) const = default;
};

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

} // namespace tavren
