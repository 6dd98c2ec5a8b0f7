#include "chat/ui/ThumbnailDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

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
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([bytes, frame, devicePixelRatio, guard, done = std::move(done)] {
        std::optional<QImage> image = decode(bytes, frame, devicePixelRatio);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, image = std::move(image), done] {
                if (guard)
                    done(image);
            },
            Qt::QueuedConnection);
    });
}

} // namespace tavren
