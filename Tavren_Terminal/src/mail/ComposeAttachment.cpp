/*
 * Turns a local file into a draft attachment and supplies the texts shown for it. fromFile()
 * checks that the path is a regular file, then asks limitError(), which adds the new size to
 * totalSize() of the draft, and builds the value only if neither refuses. The result has no
 * fileEntryId yet; ComposeSendSequence fills that in after uploading.
 */
#include "mail/ComposeAttachment.h"

#include "transfers/FileTransferManager.h"

#include <QFileInfo>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString ComposeAttachment::symbolName(const QString& mimeType)
{
    if (mimeType.startsWith("image/"_L1))
        return u"photo"_s;
    if (mimeType.startsWith("video/"_L1))
        return u"film"_s;
    if (mimeType.startsWith("audio/"_L1))
        return u"music.note"_s;
    if (mimeType.contains("pdf"_L1))
        return u"doc.richtext"_s;
    if (mimeType.contains("zip"_L1) || mimeType.contains("compress"_L1))
        return u"doc.zipper"_s;
    return u"doc"_s;
}

QString ComposeAttachment::sizeText(qint64 bytes)
{
    // A size below zero is no size: nothing is shown rather than a made-up figure.
    if (bytes < 0)
        return {};
    if (bytes > 1048575)
        return QString::asprintf("%.1f MB", double(bytes) / 1048576.0);
    // Integer division drops the rest: 1,536 bytes give "1 KB" and 1,048,575 give "1023 KB", while
    // one byte more gives "1.0 MB".
    if (bytes > 1023)
        return QString::number(bytes / 1024) + u" KB"_s;
    return QString::number(bytes) + u" B"_s;
}

qint64 ComposeAttachment::totalSize(const QList<ComposeAttachment>& attachments)
{
    qint64 total = 0;
    for (const ComposeAttachment& attachment : attachments)
        total += attachment.fileSize;
    return total;
}

std::optional<QString> ComposeAttachment::limitError(
    const QString& filename, qint64 size, const QList<ComposeAttachment>& existing)
{
    if (size > sizeLimit)
        return filename + u" exceeds 25 MB limit"_s;
    // 20 MiB in the draft plus 6 MiB is refused; plus 5 MiB is exactly the limit and passes.
    if (totalSize(existing) + size > sizeLimit)
        return u"Total attachments exceed 25 MB limit"_s;
    return std::nullopt;
}

std::variant<ComposeAttachment, ComposeAttachment::Refusal> ComposeAttachment::fromFile(
    const QString& path, const QList<ComposeAttachment>& existing)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return Refusal {};
    const QString name = info.fileName();
    if (std::optional<QString> error = limitError(name, info.size(), existing))
        return Refusal { std::move(error) };
    ComposeAttachment attachment;
    attachment.id = QUuid::createUuid();
    attachment.filename = name;
    attachment.fileSize = info.size();
    attachment.mimeType = FileTransferManager::mimeType(path);
    // Absolute, so that the upload still finds the file if the working directory changes.
    attachment.localPath = info.absoluteFilePath();
    return attachment;
}

} // namespace tavren
