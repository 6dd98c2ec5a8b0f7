#pragma once

#include <cstdint>

namespace tavren {

enum class CursorStyle : std::uint8_t {
    blinkingBlock,
    steadyBlock,
    blinkingUnderline,
    steadyUnderline,
    blinkingBar,
    steadyBar,
};

// DECSCUSR: 0 and 1 blinking block, 2-6 in enumeration order; any other code is a blinking block.
constexpr CursorStyle cursorStyleFromDECSCUSR(int code)
{
    if (code < 2 || code > 6)
        return CursorStyle::blinkingBlock;
    return static_cast<CursorStyle>(code - 1);
}

constexpr bool isBlinking(CursorStyle style)
{
    return style == CursorStyle::blinkingBlock || style == CursorStyle::blinkingUnderline
        || style == CursorStyle::blinkingBar;
}

} // namespace tavren
