/*
 * Small stateless functions that turn an attachment's MIME type, file name and byte counts into
 * what its chip displays and permits. The symbol and the choice between chip and picture follow
 * the MIME type, while the permission to open follows the file name. That permission is judged on
 * the result of attachmentSaveName(), the same name the save chooser offers.
 */
#include "mail/AttachmentChip.h"

#include "transfers/DownloadFolder.h"

#include <QMimeDatabase>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::optional<double> attachmentDownloadFraction(qint64 received, qint64 total)
{
    // A total of 0 or -1 (no length announced) gives no fraction, which also keeps the division
    // below from dividing by zero.
    if (total <= 0)
        return std::nullopt;
    // 512 of 2048 bytes gives 0.25; 3000 of 2048 is held at 1.0.
    return std::clamp(double(std::max<qint64>(received, 0)) / double(total), 0.0, 1.0);
}

bool attachmentMayOpen(const QString& filename)
{
    static const QStringList runnable { u"application/x-executable"_s, u"application/x-sharedlib"_s,
        u"application/x-desktop"_s, u"application/x-shellscript"_s, u"application/x-msdownload"_s,
        u"application/x-ms-dos-executable"_s, u"application/x-msi"_s, u"application/x-ms-shortcut"_s,
        u"application/x-perl"_s, u"text/x-python"_s, u"text/x-python3"_s, u"application/x-java-archive"_s,
        u"application/x-java-jnlp-file"_s, u"application/vnd.appimage"_s, u"application/x-flatpak"_s,
        u"application/x-deb"_s, u"application/x-rpm"_s, u"application/x-csh"_s, u"application/javascript"_s,
        u"application/x-bat"_s, u"application/x-powershell"_s };
    const QString name = attachmentSaveName(filename);
    // A name may match several types, and one runnable match is enough to refuse; inherits() also
    // catches types derived from a listed one.
    const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
    for (const QMimeType& type : types)
        for (const QString& each : runnable)
            if (type.inherits(each))
                return false;
    return true;
}

QString attachmentSymbol(const QString& mimeType)
{
    // The prefix tests come before the substring tests, so "image/x-zip" is a photo, not an
    // archive.
    if (mimeType.startsWith(u"image/"_s))
        return u"photo"_s;
    if (mimeType.startsWith(u"audio/"_s))
        return u"waveform"_s;
    if (mimeType.startsWith(u"video/"_s))
        return u"film"_s;
    if (mimeType.contains(u"pdf"_s))
        return u"doc.richtext"_s;
    if (mimeType.contains(u"zip"_s) || mimeType.contains(u"tar"_s) || mimeType.contains(u"compress"_s))
        return u"doc.zipper"_s;
    return u"doc"_s;
}

bool hasAttachmentChip(const ClientEmailAttachment& attachment)
{
    return !attachment.mimeType.startsWith(u"image/"_s);
}

QString attachmentChipHelp(const ClientEmailAttachment& attachment)
{
    return attachment.url ? u"Download "_s + attachment.filename : attachment.filename;
}

QString attachmentSaveName(const QString& filename)
{
    const QString name = DownloadFolder::sanitizedName(filename);
    return DownloadFolder::isUsable(name) ? name : u"download"_s;
}

QString attachmentDownloadFailedText(const QString& filename)
{
    return u"Couldn't download "_s + filename + u'.';
}

} // namespace tavren
