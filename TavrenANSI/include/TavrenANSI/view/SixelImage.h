#pragma once

#include <QImage>

#include <cstdint>
#include <optional>

namespace tavren {

class ANSIScreen;
class SixelPicture;

// A stored picture as an image for drawing, with the pixel size of its cells.
struct SixelPictureImage {
    QImage image;
    int cellWidth = 0;
    int cellHeight = 0;
};

// The picture's image, made the first time it is asked for and kept with the picture; none for an
// unknown or dropped id, or when no image can be made (then every time).
std::optional<QImage> sixelImage(const ANSIScreen& screen, std::uint32_t id);
std::optional<SixelPictureImage> sixelPicture(const ANSIScreen& screen, std::uint32_t id);

// The image of one picture, RGBA without premultiplied alpha; null when it cannot be made.
QImage makeSixelImage(const SixelPicture& picture);

} // namespace tavren
