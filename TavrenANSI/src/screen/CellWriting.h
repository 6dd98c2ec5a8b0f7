#pragma once

#include "TavrenANSI/screen/ScreenCell.h"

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
    static_assert(sizeof(ScreenCell) == 2 * sizeof(std::uint64_t) && offsetof(ScreenCell, character) == 0);
    if constexpr (std::endian::native == std::endian::little) {
        ScreenCell pattern;
        std::memset(static_cast<void*>(&pattern), 0, sizeof pattern);
        pattern.attributes = attributes;
        pattern.imageSlot = 0;
        std::uint64_t words[2];
        std::memcpy(words, &pattern, sizeof words);
        const std::uint64_t high = words[0] & ~std::uint64_t(0xFFFFFFFF);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t first = high | text[k];
            std::memcpy(static_cast<void*>(cells + k), &first, sizeof first);
            std::memcpy(
                reinterpret_cast<unsigned char*>(cells + k) + sizeof first, &words[1], sizeof words[1]);
        }
    } else {
        for (std::size_t k = 0; k < count; ++k)
            cells[k] = ScreenCell { text[k], attributes, 0 };
    }
}

} // namespace tavren
