#pragma once

#include "TavrenANSI/screen/TextAttributes.h"

#include <cstdint>

namespace tavren {

// One cell of the grid: a code point, its attributes and, rarely, a picture tile.  The tile itself lives
// in the cell's row (ScreenRow::image); the cell keeps only a small slot number into the row's tile list,
// so a cell is 16 bytes.  A slot means something only inside its own row: read pictures through the row.
struct ScreenCell {
    char32_t character = U' ';
    TextAttributes attributes;
    std::uint16_t imageSlot = 0; // 0: no picture; else 1 + index into the row's tile list

    static constexpr ScreenCell blank() { return ScreenCell {}; }

    constexpr bool hasImage() const { return imageSlot != 0; }
    constexpr bool operator==(const ScreenCell&) const = default;
};

static_assert(sizeof(ScreenCell) == 16, "a cell is a code point, packed attributes and a tile slot");

} // namespace tavren
