#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace tavren {

// A stored picture, shared by reference between the screen and the views that draw it.  Pixels are
// 32-bit values with red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31 (0 is unpainted).
class SixelPicture {
public:
    SixelPicture(int cols, int rows, int cellWidth, int cellHeight, std::vector<std::uint32_t> pixels);

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    int cellWidth() const { return cellWidth_; }
    int cellHeight() const { return cellHeight_; }
    const std::vector<std::uint32_t>& pixels() const { return pixels_; }
    int pixelWidth() const { return cols_ * cellWidth_; }
    int pixelHeight() const { return rows_ * cellHeight_; }

    // A copy of the pixels as bytes R, G, B, A, row by row: what an RGBA image is made from.
    std::vector<std::uint8_t> rgbaBytes() const;

    // The view's image of this picture: `make(picture)` returns a std::shared_ptr<const Image>, null
    // when no image can be made.  It runs on first use only; its result, a failure too, is kept.
    // Every caller must ask for the same Image type.
    template <typename Image, typename Make> std::shared_ptr<const Image> viewImage(Make&& make) const
    {
        if (!viewImageMade_) {
            viewImage_ = std::shared_ptr<const Image>(std::forward<Make>(make)(*this));
            viewImageMade_ = true;
        }
        return std::static_pointer_cast<const Image>(viewImage_);
    }

private:
    int cols_;
    int rows_;
    int cellWidth_;
    int cellHeight_;
    std::vector<std::uint32_t> pixels_;
    mutable std::shared_ptr<const void> viewImage_;
    mutable bool viewImageMade_ = false;
};

} // namespace tavren
