#include "chat/ui/ThumbnailDecoder.h"

#include <QBuffer>
#include <QFuture>
#include <QImageReader>
#include <QPromise>
#include <QThreadPool>

#include <memory>

namespace tavren {

QSize ThumbnailDecoder::fittedSize(QSize image, QSize frame)
{
    if (image.isEmpty() || frame.isEmpty())
        return {};
    return image.scaled(frame, Qt::KeepAspectRatio);
}

bool ThumbnailDecoder::isDecodable(QSize size)
{
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= pixelLimit;
}

QSize ThumbnailDecoder::pictureSize(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (reader.transformation() & QImageIOHandler::TransformationRotate90))
        size.transpose();
    return size;
}

std::optional<QImage> ThumbnailDecoder::decode(const QByteArray& bytes, QSize frame, qreal devicePixelRatio)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!isDecodable(size))
        return std::nullopt;
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    QSize upright = turned ? size.transposed() : size;
    const QSize target = fittedSize(upright, frame * devicePixelRatio);
    // Only ever smaller: a small picture is drawn larger by the painter, not decoded larger.
    if (target.isValid() && target.width() < upright.width())
        reader.setScaledSize(turned ? target.transposed() : target);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void ThumbnailDecoder::decodeLater(const QByteArray& bytes, QSize frame, qreal devicePixelRatio,
    QObject* context, std::function<void(std::optional<QImage>)> done)
{
    // The result reaches the context through a future's continuation, which Qt drops when the context goes:
    // a pool thread must not look at the context itself, which its own thread may be destroying meanwhile
    // (a card scrolled away while its picture decodes).
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    promise->future().then(
        context, [done = std::move(done)](std::optional<QImage> image) { done(std::move(image)); });
    promise->start();
    QThreadPool::globalInstance()->start([bytes, frame, devicePixelRatio, promise] {
        promise->addResult(decode(bytes, frame, devicePixelRatio));
        promise->finish();
    });
}

} // namespace tavren
