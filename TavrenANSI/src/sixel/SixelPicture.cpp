/*
 * Keeps a picture's grid and cell sizes beside its packed 32-bit pixels, and can unpack those
 * pixels into a flat byte array.
 */
#include "TavrenANSI/sixel/SixelPicture.h"

namespace tavren {

SixelPicture::SixelPicture(
    int cols, int rows, int cellWidth, int cellHeight, std::vector<std::uint32_t> pixels)
    : cols_(cols)
    , rows_(rows)
    , cellWidth_(cellWidth)
    , cellHeight_(cellHeight)
    , pixels_(std::move(pixels))
{
}

std::vector<std::uint8_t> SixelPicture::rgbaBytes() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels_.size() * 4);
    // Lowest byte first, on a host of either byte order: 0xFF332211 comes out as 11 22 33 FF.
    for (std::uint32_t pixel : pixels_) {
        bytes.push_back(static_cast<std::uint8_t>(pixel));
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 8));
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 16));
        bytes.push_back(static_cast<std::uint8_t>(pixel >> 24));
    }
    return bytes;
}

} // namespace tavren
