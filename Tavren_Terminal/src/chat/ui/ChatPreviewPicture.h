#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>

namespace tavren {

// The picture preview's decoding of another user's bytes: scaled down while it is decoded so that it fits
// `bound` (never enlarged), under Qt's own allocation limit; none when the bytes are not a picture or one
// past ThumbnailDecoder::pixelLimit.
struct ChatPreviewPicture {
    static constexpr QSize logicalBound { 800, 600 };

    static std::optional<QImage> decode(const QByteArray& bytes, QSize bound);
};

} // namespace tavren
