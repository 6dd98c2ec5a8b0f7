/*
 * Converts a screen's sixel pictures into QImages for drawing. sixelPicture looks the id up on the
 * screen, gets the image through keptImage, which builds it with makeSixelImage, and adds the cell
 * size; sixelImage returns just the image from that result. An unknown id or a failed conversion
 * gives nullopt.
 */
#include "TavrenANSI/view/SixelImage.h"

#include "TavrenANSI/screen/ANSIScreen.h"

#include <cstring>
#include <memory>

namespace tavren {
namespace {

std::shared_ptr<const QImage> keptImage(const SixelPicture& picture)
{
    return picture.viewImage<QImage>([](const SixelPicture& p) -> std::shared_ptr<const QImage> {
        QImage image = makeSixelImage(p);
        if (image.isNull())
            return nullptr;
        return std::make_shared<const QImage>(std::move(image));
    });
}

} // namespace

QImage makeSixelImage(const SixelPicture& picture)
{
    const int width = picture.pixelWidth();
    const int height = picture.pixelHeight();
    if (width <= 0 || height <= 0)
        return {};
    const std::vector<std::uint8_t> bytes = picture.rgbaBytes();
    // The size is worked out in size_t so that large dimensions can't overflow int. A 10 by 6
    // picture needs 240 bytes; with fewer, the row copies below would read past the end.
    if (bytes.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), bytes.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
    return image;
}

std::optional<QImage> sixelImage(const ANSIScreen& screen, std::uint32_t id)
{
    std::optional<SixelPictureImage> picture = sixelPicture(screen, id);
    if (!picture)
        return std::nullopt;
    return picture->image;
}

std::optional<SixelPictureImage> sixelPicture(const ANSIScreen& screen, std::uint32_t id)
{
    std::optional<ANSIScreen::StoredSixelPicture> stored = screen.sixelPicture(id);
    if (!stored)
        return std::nullopt;
    std::shared_ptr<const QImage> image = keptImage(*stored->picture);
    if (!image)
        return std::nullopt;
    // QImage shares its pixels implicitly, so this copy doesn't duplicate them.
    return SixelPictureImage { *image, stored->cellWidth, stored->cellHeight };
}

} // namespace tavren
