#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

class QObject;

namespace tavren {

// Pictures of the chat's cards decoded off the main thread, once per card and never in a paint, straight to
// the pixels the card shows: the reader scales while it decodes, to the frame times the device pixel ratio.
// Qt's allocation limit for one picture stays as it is; a picture whose header claims more pixels than
// `pixelLimit` is refused before any decoding, since a reader that cannot scale while it decodes (PNG) works
// over every pixel first.
class ThumbnailDecoder {
public:
    static constexpr qint64 pixelLimit = 100'000'000;

    ThumbnailDecoder() = delete;

    // Whether a picture of this size is decoded at all: valid and at most `pixelLimit` pixels.
    static bool isDecodable(QSize size);

    // The size a picture of `image` takes scaled to fit `frame`, keeping its aspect ratio.
    static QSize fittedSize(QSize image, QSize frame);
    // The picture's own size, read from its header; invalid when the bytes aren't a picture Qt reads.
    static QSize pictureSize(const QByteArray& bytes);
    // Synchronous: upright, at most the fitted size times `devicePixelRatio`; none when it doesn't decode.
    static std::optional<QImage> decode(const QByteArray& bytes, QSize frame, qreal devicePixelRatio);
    // The same on the thread pool; `done` runs on the context's thread, not at all when it is gone.
    static void decodeLater(const QByteArray& bytes, QSize frame, qreal devicePixelRatio, QObject* context,
        std::function<void(std::optional<QImage>)> done);
};

} // namespace tavren
