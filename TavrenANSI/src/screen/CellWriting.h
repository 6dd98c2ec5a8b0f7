#pragma once

#include "TavrenANSI/screen/ScreenCell.h"
#include "screen/PackedAttributes.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tavren {

// Printed characters as cells of one set of attributes and no picture.  A cell is two 8-byte words: the
// second and the top half of the first are the same for every cell of a run, so each cell costs two
// stores rather than one per field.
inline void writeTextCells(
    ScreenCell* cells, const char32_t* text, std::size_t count, const TextAttributes& attributes)
{
    static_assert(sizeof(ScreenCell) == 2 * sizeof(std::uint64_t) && offsetof(ScreenCell, character) == 0
        && offsetof(ScreenCell, attributes) == 4 && sizeof(TextAttributes) == 9
        && offsetof(ScreenCell, imageSlot) == 14);
    if constexpr (std::endian::native == std::endian::little) {
        // Attribute bytes 0 ... 3 above the character; 4 ... 8, the padding byte and the (zero) slot in the
        // second word.
        std::uint64_t low;
        std::uint8_t last;
        std::memcpy(&low, &attributes, sizeof low);
        std::memcpy(&last, reinterpret_cast<const unsigned char*>(&attributes) + sizeof low, 1);
        const std::uint64_t high = low << 32;
        const std::uint64_t second = (low >> 32) | (std::uint64_t(last) << 32);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t first = high | text[k];
            std::memcpy(static_cast<void*>(cells + k), &first, sizeof first);
            std::memcpy(reinterpret_cast<unsigned char*>(cells + k) + sizeof first, &second, sizeof second);
        }
    } else {
        for (std::size_t k = 0; k < count; ++k)
            cells[k] = ScreenCell { text[k], attributes, 0 };
    }
}

// One printed character as writeTextCells writes it, from attributes held in registers.
inline void writeTextCell(ScreenCell* cell, char32_t character, const PackedAttributes& attributes)
{
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t first = (attributes.colors << 32) | character;
        const std::uint64_t second = (attributes.colors >> 32) | (std::uint64_t(attributes.flags) << 32);
        std::memcpy(static_cast<void*>(cell), &first, sizeof first);
        std::memcpy(reinterpret_cast<unsigned char*>(cell) + sizeof first, &second, sizeof second);
    } else {
        *cell = ScreenCell { character, attributes.unpacked(), 0 };
    }
}

} // namespace tavren
