/*
 * Maps text roles to the numbers 0 to 17 and back, and lists them in that order for loops.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace tavren {

// The text roles of a board's screens, each with its own built-in attributes (ColorSlotConfig).
enum class ColorSlot : std::uint8_t {
    defaultText,
    prompt,
    userInput,
    menuCommand,
    header,
    systemMessage,
    errorMessage,
    chatText,
    messageBody,
    quotedText,
    fileInfo,
    userName,
    dateTime,
    statistics,
    slot14,
    slot15,
    slot16,
    slot17,
};

// Must equal the number of enumerators, which run from 0 without gaps: the range check and the
// list below both rely on it.
inline constexpr int colorSlotCount = 18;

constexpr int rawValue(ColorSlot slot)
{
    return static_cast<int>(slot);
}

constexpr std::optional<ColorSlot> colorSlot(int raw)
{
    // Checked before the cast, which would accept any small number: 17 gives slot17, 18 and -1
    // give none.
    if (raw < 0 || raw >= colorSlotCount)
        return std::nullopt;
    return static_cast<ColorSlot>(raw);
}

inline constexpr std::array<ColorSlot, colorSlotCount> allColorSlots = [] {
    std::array<ColorSlot, colorSlotCount> slots {};
    for (int i = 0; i < colorSlotCount; ++i)
        slots[static_cast<std::size_t>(i)] = static_cast<ColorSlot>(i);
    return slots;
}();

} // namespace tavren
