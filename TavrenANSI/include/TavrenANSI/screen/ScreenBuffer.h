#pragma once

#include "TavrenANSI/screen/ScreenRow.h"
#include "TavrenANSI/screen/TextAttributes.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tavren {

// The state of a buffer while it is not shown (the primary buffer behind the alternate screen).
struct ScreenBuffer {
    std::vector<ScreenRow> cells;
    int cursorRow = 0;
    int cursorCol = 0;
    int savedCursorRow = 0;
    int savedCursorCol = 0;
    TextAttributes savedAttributes;
    std::array<std::uint8_t, 4> savedCharsets { 'B', 'B', 'B', 'B' };
    bool savedShiftedOut = false;
    TextAttributes currentAttributes;
    int scrollTop = 0;
    int scrollBottom = 0;
    bool wrapPending = false;

    ScreenBuffer() = default;
    // `height` blank rows of `width` cells, cursors at the origin, the full scroll region.
    ScreenBuffer(int width, int height);
};

} // namespace tavren
