/*
 * Decodes a picture from memory, reading its size first so that one past the pixel limit is
 * refused before its pixels are decoded.
 */
#include "chat/ui/ChatPreviewPicture.h"

#include "chat/ui/ThumbnailDecoder.h"

#include <QBuffer>
#include <QImageReader>

namespace tavren {

std::optional<QImage> ChatPreviewPicture::decode(const QByteArray& bytes, QSize bound)
{
    QByteArray copy = bytes; // QBuffer wants a mutable array; the copy shares the bytes
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && !ThumbnailDecoder::isDecodable(size))
        return std::nullopt;
    // Scaling keeps the proportions: 1600x600 with a bound of 800x600 is decoded at 800x300, while
    // 300x200 stays as it is.
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

} // namespace tavren
