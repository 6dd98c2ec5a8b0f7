/*
 * Turns a picture file into an upright, size-limited JPEG or PNG and manages the temporary files
 * this needs. prepareImage drives the work: plan() decides from the extension whether and where to
 * convert, readScaled() decodes, uniqueName() claims the output file, and the input goes last. Any
 * failure on the way returns the input path, so a caller gets a usable path either way. The
 * temporary directory is shared by all of it, and isInTemporaryDirectory() decides which inputs
 * may be deleted.
 */
#include "chat/ui/ChatAttachment.h"

#include "chat/ui/HeifLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>

namespace tavren {

namespace {

// Tries "base.ext", then "base-2.ext" up to "base-999.ext", and returns the first path it could
// create, with `file` left open for writing. Empty when no name could be claimed.
QString uniqueName(const QString& directory, const QString& base, const QString& extension, QFile& file)
{
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        const QString path = QDir(directory).filePath(name + QLatin1Char('.') + extension);
        file.setFileName(path);
        // NewOnly creates the file or fails if it exists, in one step, so no other process can
        // slip in between a check and the creation.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        // Only a name already taken is worth another number; with a missing folder or no
        // permission each further try would fail too.
        if (file.error() != QFileDevice::OpenError || !QFileInfo::exists(path))
            return {};
    }
    return {};
}

// Keeps the proportions and never enlarges: 4096 x 3072 becomes 2048 x 1536, while 800 x 600
// stays.
QSize limitedSize(QSize size)
{
    if (size.width() <= ChatAttachment::largestSide && size.height() <= ChatAttachment::largestSide)
        return size;
    return size.scaled(ChatAttachment::largestSide, ChatAttachment::largestSide, Qt::KeepAspectRatio);
}

// The deleters carry the library pointer because libheif's functions are reached through that
// object. unique_ptr doesn't call them for null.
struct HeifContextDeleter {
    const HeifLibrary* heif;
    void operator()(heif_context* c) const { heif->contextFree(c); }
};
struct HeifHandleDeleter {
    const HeifLibrary* heif;
    void operator()(heif_image_handle* h) const { heif->imageHandleRelease(h); }
};
struct HeifImageDeleter {
    const HeifLibrary* heif;
    void operator()(heif_image* i) const { heif->imageRelease(i); }
};

} // namespace

QString ChatAttachment::temporaryDirectory()
{
    // Created on the first call and kept until the process exits; each later call gives the same
    // path.
    static QTemporaryDir directory(QDir(QDir::tempPath()).filePath(QStringLiteral("tavren-XXXXXX")));
    return directory.isValid() ? directory.path() : QString();
}

bool ChatAttachment::isInTemporaryDirectory(const QString& path)
{
    const QString directory = temporaryDirectory();
    if (directory.isEmpty())
        return false;
    // Both sides are made canonical, since the temporary path may itself run through a symbolic
    // link. The file's folder is resolved rather than the file, so the file needn't exist yet.
    const QString own = QFileInfo(directory).canonicalFilePath();
    const QFileInfo folder(QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath());
    if (folder.filePath() == own)
        return true;
    // Each dropped, dragged or shared file is copied alone into a folder named by a fresh UUID, so that its
    // prepared picture lies beside the copy and the copy can go.
    return folder.absolutePath() == own && isCopyFolderName(folder.fileName());
}

bool ChatAttachment::isCopyFolderName(const QString& name)
{
    const QUuid id = QUuid::fromString(name);
    // Parsing alone would also accept braces or lower case; comparing with the rewritten form
    // admits just the spelling that freshFolderIn produces.
    return !id.isNull() && name == id.toString(QUuid::WithoutBraces).toUpper();
}

QString ChatAttachment::freshFolderIn(const QString& directory)
{
    if (directory.isEmpty())
        return {};
    const QString folder
        = QDir(directory).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // mkdir fails on an existing folder, so two callers can't end up sharing one.
    if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return {};
    return folder;
}

QString ChatAttachment::freshTemporarySubdirectory()
{
    return freshFolderIn(temporaryDirectory());
}

QString ChatAttachment::temporaryPhotoPath(const QString& extension, qint64 secondsSince1970)
{
    const QString directory = temporaryDirectory();
    if (directory.isEmpty())
        return {};
    QFile file;
    const QString path = uniqueName(
        directory, QStringLiteral("Photo-") + QString::number(secondsSince1970), extension, file);
    // The empty file stays on disk to hold the name until the caller writes to it.
    file.close();
    return path;
}

QString ChatAttachment::writeTemporaryPhoto(
    const QByteArray& data, const QString& extension, qint64 secondsSince1970)
{
    const QString path = temporaryPhotoPath(extension, secondsSince1970);
    if (path.isEmpty())
        return {};
    QFile file(path);
    // Truncate reopens the file that temporaryPhotoPath has just created; NewOnly would fail here.
    // A short write removes it, so no partial picture is left.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
        QFile::remove(path);
        return {};
    }
    return path;
}

// Only computes names and doesn't look for an existing result; prepareImage may still add a
// number. A picked "a.b.PNG" gives "a.b-shared.png" in the temporary directory, and "IMG.HEIC"
// gives "IMG.jpg".
std::optional<ChatAttachment::Plan> ChatAttachment::plan(const QString& path, bool convertJpegAndPng)
{
    const QFileInfo info(path);
    const QString extension = info.suffix().toLower();
    const bool isHeif = extension == QLatin1String("heic") || extension == QLatin1String("heif");
    const bool isJpegOrPng = extension == QLatin1String("jpg") || extension == QLatin1String("jpeg")
        || extension == QLatin1String("png");
    if (!isHeif && !(convertJpegAndPng && isJpegOrPng))
        return std::nullopt;
    Plan plan;
    plan.isHeif = isHeif;
    plan.isPng = extension == QLatin1String("png");
    const QString directory = isInTemporaryDirectory(path) ? info.absolutePath() : temporaryDirectory();
    if (directory.isEmpty())
        return std::nullopt;
    const QString base = info.completeBaseName() + (isHeif ? QString() : sharedSuffix);
    plan.resultPath = QDir(directory).filePath(
        base + QLatin1Char('.') + (plan.isPng ? QStringLiteral("png") : QStringLiteral("jpg")));
    return plan;
}

std::optional<QImage> ChatAttachment::readHeif(const QString& path)
{
    const HeifLibrary* heif = HeifLibrary::shared();
    if (heif == nullptr)
        return std::nullopt;
    // The context keeps libheif's own security limits (largest image, number of items); they are not raised.
    std::unique_ptr<heif_context, HeifContextDeleter> context(heif->contextAlloc(), { heif });
    if (!context)
        return std::nullopt;
    if (heif->contextReadFromFile(context.get(), QFile::encodeName(path).constData(), nullptr).code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* rawHandle = nullptr;
    if (heif->contextGetPrimaryImageHandle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    // Each raw pointer gets its owner only after its call succeeded. Destruction runs in reverse
    // order: image, handle, context.
    std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle, { heif });
    // The default decoding options apply the picture's rotation and mirroring, so the pixels stand upright.
    heif_image* rawImage = nullptr;
    if (heif->decodeImage(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage, { heif });
    int stride = 0;
    const uint8_t* pixels = heif->imageGetPlaneReadonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif->imageGetWidth(image.get(), heif_channel_interleaved);
    const int height = heif->imageGetHeight(image.get(), heif_channel_interleaved);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return std::nullopt;
    // The view borrows the decoder's memory, and `stride` accounts for padding at the row ends.
    // Both branches below make an image with its own pixels, which must happen before `image` is
    // released.
    const QImage view(pixels, width, height, stride, QImage::Format_RGBA8888);
    const QSize target = limitedSize(view.size());
    QImage result = target == view.size()
        ? view.copy()
        : view.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (result.isNull())
        return std::nullopt;
    return result;
}

std::optional<QImage> ChatAttachment::readScaled(const QString& path, bool isHeif)
{
    if (isHeif)
        return readHeif(path);
    // Qt's allocation limit for one picture stays as it is: pictures come from other people.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::nullopt;
    // size() is the stored size, before rotation. The limit is the same for both sides, so a
    // sideways 4000 x 3000 photo is scaled to 2048 x 1536 and then turned to 1536 x 2048.
    const QSize target = limitedSize(size);
    // Qt scales a one-bit picture (a two-colour PNG) while reading it by dithering to black and white, so
    // such a picture is read whole and scaled in full colour.
    const bool isOneBit
        = reader.imageFormat() == QImage::Format_Mono || reader.imageFormat() == QImage::Format_MonoLSB;
    if (target != size && !isOneBit)
        reader.setScaledSize(target); // the JPEG reader scales while decoding
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (isOneBit && image.size() != target) {
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QString ChatAttachment::prepareImage(const QString& path, bool convertJpegAndPng)
{
    const std::optional<Plan> planned = plan(path, convertJpegAndPng);
    if (!planned)
        return path;
    // Decoding comes before claiming a name, so an unreadable picture leaves no empty file behind.
    const std::optional<QImage> image = readScaled(path, planned->isHeif);
    if (!image)
        return path;
    const QFileInfo target(planned->resultPath);
    QFile file;
    const QString resultPath
        = uniqueName(target.absolutePath(), target.completeBaseName(), target.suffix(), file);
    if (resultPath.isEmpty())
        return path;
    QImageWriter writer(&file, planned->isPng ? "png" : "jpeg");
    writer.setQuality(static_cast<int>(compressionQuality * 100));
    // JPEG has no alpha channel, so it is dropped before encoding; PNG keeps it.
    const bool isWritten = writer.write(
        planned->isPng || !image->hasAlphaChannel() ? *image : image->convertToFormat(QImage::Format_RGB32));
    // Closing flushes the buffer, so a write that fails only now, as on a full disk, still shows
    // in file.error().
    file.close();
    if (!isWritten || file.error() != QFileDevice::NoError) {
        QFile::remove(resultPath);
        return path;
    }
    // Only the application's own copies go; a file the user picked stays where it is.
    if (isInTemporaryDirectory(path))
        QFile::remove(path);
    return resultPath;
}

} // namespace tavren
