/*
 * Works out what an attachment card shows and offers, without keeping any state of its own. The
 * file name in message.body gives the extension, which decides whether the attachment counts as a
 * picture. That answer, together with the thumbnail bytes and the URL, settles the face, the click
 * and whether to fetch; the menu also depends on what the caller says may be offered.
 * AttachmentThumbnails takes its cache key from here.
 */
#include "chat/AttachmentFacts.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

const QStringList& attachmentImageExtensions()
{
    static const QStringList extensions { u"jpg"_s, u"jpeg"_s, u"png"_s, u"gif"_s, u"bmp"_s, u"tiff"_s,
        u"webp"_s };
    return extensions;
}

namespace {

QString lastPathComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace

// Only the last path component counts, so a dot in a folder name starts no extension. "a/b.tar.GZ"
// gives "gz"; "notes." gives an empty string.
QString attachmentExtension(const QString& fileName)
{
    const QString name = lastPathComponent(fileName);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool isAttachmentPicture(const QString& fileName)
{
    return attachmentImageExtensions().contains(attachmentExtension(fileName));
}

QString attachmentIconName(const QString& extension)
{
    struct Row {
        QStringList extensions;
        QString symbol;
    };
    // The first row uses the same list as isAttachmentPicture, so a new picture type gets its icon
    // with no change here.
    static const Row table[] = {
        { attachmentImageExtensions(), u"photo"_s },
        { { u"pdf"_s }, u"doc.richtext"_s },
        { { u"zip"_s, u"gz"_s, u"tar"_s, u"sit"_s, u"hqx"_s }, u"archivebox"_s },
        { { u"txt"_s, u"md"_s, u"log"_s }, u"doc.plaintext"_s },
        { { u"ans"_s, u"asc"_s }, u"rectangle.on.rectangle.angled"_s },
    };
    for (const Row& row : table) {
        if (row.extensions.contains(extension))
            return row.symbol;
    }
    return u"doc"_s;
}

QString attachmentSizeLabel(qint64 bytes)
{
    if (bytes <= 1023)
        return QString::number(bytes) + u" bytes"_s;
    // Whole-number division: 1536 bytes is "1 KB" and 1048575 is "1023 KB", while 1572864 falls
    // through to "1.5 MB".
    if (bytes < 1024 * 1024)
        return QString::number(bytes / 1024) + u" KB"_s;
    // QString::number never uses the locale's decimal comma.
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + u" MB"_s;
}

QString dragContentType(const QString& extension)
{
    if (extension == u"png")
        return u"image/png"_s;
    if (extension == u"jpg" || extension == u"jpeg")
        return u"image/jpeg"_s;
    if (extension == u"gif")
        return u"image/gif"_s;
    return u"application/octet-stream"_s;
}

QString thumbnailCacheKey(const ClientChatMessage& message)
{
    const QString id = message.dbMessageId ? QString::number(*message.dbMessageId) : QString();
    // The outer two fields are numbers, so a "|" inside the body cannot blur where the fields end.
    // An example is "42|cat.png|2048".
    return id + u'|' + message.body + u'|' + QString::number(message.attachmentSize.value_or(0));
}

QString safeAttachmentFileName(const QString& boardName)
{
    QString name = lastPathComponent(boardName);
    name.removeIf([](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control;
    });
    // Tested after the characters are removed, because ".." with a control character in it only
    // becomes ".." at that point.
    if (name.isEmpty() || name == u"." || name == u"..")
        return u"download"_s;
    return name;
}

AttachmentFace attachmentFace(const ClientChatMessage& message, const AttachmentThumbnailState& state)
{
    if (!isAttachmentPicture(message.body))
        return AttachmentFace::file;
    if (state.thumbnailData)
        return AttachmentFace::picture;
    // isLoadingThumbnail is not read, so a picture shows as loading even before its fetch starts.
    // After a failure the file face stays up during a new fetch, until bytes arrive and the test
    // above wins.
    if (!state.thumbnailFailed && message.attachmentURL)
        return AttachmentFace::loading;
    return AttachmentFace::file;
}

bool shouldLoadThumbnail(const ClientChatMessage& message, const AttachmentThumbnailState& state)
{
    // A fetch already running is not excluded here; AttachmentThumbnails::load turns away the
    // second call itself.
    return isAttachmentPicture(message.body) && !state.thumbnailData && message.attachmentURL.has_value();
}

AttachmentClick attachmentClick(const ClientChatMessage& message, const AttachmentThumbnailState& state)
{
    if (isAttachmentPicture(message.body) && state.thumbnailData)
        return AttachmentClick::preview;
    if (message.attachmentURL)
        return AttachmentClick::download;
    return AttachmentClick::nothing;
}

QList<AttachmentMenuItem> attachmentMenuItems(const ClientChatMessage& message,
    const AttachmentThumbnailState& state, const AttachmentMenuOffers& offers)
{
    QList<AttachmentMenuItem> items;
    if (message.attachmentURL)
        items.append({ AttachmentMenuAction::download, u"Download"_s });
    if (isAttachmentPicture(message.body) && state.thumbnailData)
        items.append({ AttachmentMenuAction::preview, u"Preview"_s });
    // Added in every case, so a separator below always has an item before it; each separator is
    // added only with a group to follow.
    items.append({ AttachmentMenuAction::copyFilename, u"Copy Filename"_s });
    if (offers.canDelete) {
        items.append({ AttachmentMenuAction::separator, {} });
        items.append({ AttachmentMenuAction::deleteMessage, u"Delete Message"_s, true });
    }
    if (offers.canReport || offers.canBlock) {
        items.append({ AttachmentMenuAction::separator, {} });
        if (offers.canReport)
            items.append({ AttachmentMenuAction::report, u"Report\u2026"_s });
        if (offers.canBlock)
            items.append({ AttachmentMenuAction::block, u"Block "_s + message.username + u"\u2026"_s, true });
    }
    return items;
}

} // namespace tavren
