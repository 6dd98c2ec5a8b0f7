#include "mail/AttachmentChip.h"

#include "transfers/DownloadFolder.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString attachmentSymbol(const QString& mimeType)
{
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
