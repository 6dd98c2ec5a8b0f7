#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace tavren {

// One cell-sized tile of a stored picture: the picture's key in the screen's `sixelImages` and the
// tile's position inside the picture, in cells from its top-left cell.  Picture ids start at 1.
struct CellImage {
    std::uint32_t id = 0;
    std::uint16_t col = 0;
    std::uint16_t row = 0;

    constexpr bool operator==(const CellImage&) const = default;
};

} // namespace tavren

template <> struct std::hash<tavren::CellImage> {
    std::size_t operator()(const tavren::CellImage& image) const noexcept
    {
        std::uint64_t key = (std::uint64_t(image.id) << 32) | (std::uint64_t(image.col) << 16) | image.row;
        return std::hash<std::uint64_t> {}(key);
    }
};
