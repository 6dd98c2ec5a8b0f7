/*
 * Sorts what a user hands over, as a command-line argument or a drop, into SharedItem values that
 * say how each is to be handled. Arguments written as URLs and dropped URLs meet in fromUrl, and
 * local ones go on to fromPath, which looks at the disk. A drop without URLs falls back to its
 * text, then to picture bytes. A path or URL that fails a check becomes a refused item with a
 * reason, so it can be reported in its turn. No state is kept between calls.
 */
#include "shareui/SharedItem.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The reason is shown after the label in the problem line, so it is worded to follow "cannot read
// NAME: ".
SharedItem refused(const QString& label, const QString& reason)
{
    SharedItem item;
    item.rule = SharedItem::Rule::refused;
    item.label = label;
    item.reason = reason;
    return item;
}

// URL schemes ignore case, so "HTTPS" counts as well.
bool isWebScheme(const QString& scheme)
{
    return scheme.compare("http"_L1, Qt::CaseInsensitive) == 0
        || scheme.compare("https"_L1, Qt::CaseInsensitive) == 0;
}

// A file item for a local path; folders, names without a file and missing files add nothing.  The copy and
// the picture preparation remove what they work on, so only a regular file of the user's gets this far.
SharedItem fromPath(const QString& path, const QString& label)
{
    // Tested before QFileInfo is asked, so an empty argument gets its own reason and is not called
    // a folder.
    if (path.isEmpty())
        return refused(label, u"the name is empty"_s);
    const QFileInfo info(path);
    const QString name = info.fileName();
    // A path with a trailing slash, such as "docs/", has an empty file name and is refused here
    // even when nothing exists there.
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1 || info.isDir())
        return refused(label, u"it is a folder"_s);
    if (!info.exists())
        return refused(label, u"No such file or directory"_s);
    // What exists but is neither folder nor file, such as a pipe or a device, stops here; reading
    // one might never end.
    if (!info.isFile())
        return refused(label, u"it is not a regular file"_s);
    SharedItem item;
    item.rule = SharedItem::isPictureFile(path) ? SharedItem::Rule::picture : SharedItem::Rule::file;
    // Made absolute now, because the copy runs later and a relative path would depend on the
    // current directory at that time.
    item.path = info.absoluteFilePath();
    item.label = label;
    return item;
}

// Empty bytes stand for a null image or a failed encoding.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "png"))
        return {};
    return bytes;
}

// Encoded pictures a drop may carry, taken as they are; TIFF (and a bare QImage) become PNG.
constexpr const char* rawPictureTypes[]
    = { "image/png", "image/jpeg", "image/gif", "image/webp", "image/bmp" };

} // namespace

SharedItem SharedItem::fromArgument(const QString& argument)
{
    // Only the three known schemes make an argument a URL. "notes:1.txt" has the prefix "notes"
    // and ":x" has its colon at 0, so both stay plain paths.
    const qsizetype colon = argument.indexOf(u':');
    if (colon > 0) {
        const QString scheme = argument.left(colon);
        if (isWebScheme(scheme) || scheme.compare("file"_L1, Qt::CaseInsensitive) == 0)
            return fromUrl(QUrl(argument), argument);
    }
    return fromPath(argument, argument);
}

SharedItem SharedItem::fromUrl(const QUrl& url, const QString& label)
{
    if (!url.isValid())
        return refused(label, u"it is not a valid address"_s);
    if (url.isLocalFile())
        return fromPath(url.toLocalFile(), label);
    // The host is required, so a web scheme with nothing to reach is refused below along with the
    // other schemes.
    if (isWebScheme(url.scheme()) && !url.host().isEmpty()) {
        SharedItem item;
        item.rule = Rule::link;
        // Fully encoded, the link holds no raw spaces that would break it up inside the message
        // text.
        item.text = url.toString(QUrl::FullyEncoded);
        item.label = label;
        return item;
    }
    return refused(label, u"only files and web links can be shared"_s);
}

SharedItem SharedItem::fromText(const QString& text)
{
    SharedItem item;
    item.rule = Rule::text;
    item.text = text;
    item.label = u"the text"_s;
    return item;
}

SharedItem SharedItem::fromPictureData(const QByteArray& data)
{
    SharedItem item;
    item.rule = Rule::pictureData;
    item.data = data;
    item.label = u"the dropped picture"_s;
    return item;
}

QList<SharedItem> SharedItem::fromDrop(const QMimeData& mime)
{
    QList<SharedItem> items;
    if (mime.hasUrls()) {
        // A URL that can't be used still yields a refused item, so one bad entry doesn't hide the
        // others in the drop.
        for (const QUrl& url : mime.urls())
            items.append(fromUrl(url, url.isLocalFile() ? url.toLocalFile() : url.toDisplayString()));
        return items;
    }
    if (mime.hasText()) {
        items.append(fromText(mime.text()));
        return items;
    }
    // The first match in the list's order wins: a drop offering both PNG and JPEG gives one item,
    // the PNG.
    for (const char* type : rawPictureTypes) {
        if (mime.hasFormat(QLatin1String(type))) {
            items.append(fromPictureData(mime.data(QLatin1String(type))));
            return items;
        }
    }
    if (mime.hasImage()) {
        if (const QByteArray png = pngOf(qvariant_cast<QImage>(mime.imageData())); !png.isEmpty())
            items.append(fromPictureData(png));
        return items;
    }
    // Reached only when Qt offers no decoded image for the drop; the bytes are then decoded here.
    if (mime.hasFormat(u"image/tiff"_s)) {
        QImage image;
        if (image.loadFromData(mime.data(u"image/tiff"_s)))
            items.append(fromPictureData(pngOf(image)));
    }
    return items;
}

bool SharedItem::isPictureFile(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    if (type.name().startsWith("image/"_L1))
        return true;
    // Some picture types have names outside "image/" and show what they are only through a parent
    // type.
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
        [](const QString& ancestor) { return ancestor.startsWith("image/"_L1); });
}

QString SharedItem::pictureDataExtension(const QByteArray& data)
{
    QByteArray bytes = data; // shares the data; QBuffer needs a non-const array
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    // The format is read from the bytes themselves, since dropped data has no file name to go by.
    const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
    if (format.isEmpty())
        return {};
    if (format == "jpeg")
        return u"jpg"_s;
    return QString::fromLatin1(format);
}

bool containsCanonically(const QStringList& texts, const QString& text)
{
    // Form C makes "é" written as one character equal to "e" with a combining accent. Case and
    // spaces still count.
    const QString canonical = text.normalized(QString::NormalizationForm_C);
    return std::any_of(texts.begin(), texts.end(),
        [&](const QString& each) { return each.normalized(QString::NormalizationForm_C) == canonical; });
}

QString joinedTexts(const QStringList& texts)
{
    QStringList kept;
    // Runs parallel to `kept`: comparison uses the normalized forms, while the output keeps the
    // spelling first given. "a", "b", "a" gives "a", LF, "b"; an empty list gives an empty string.
    QStringList canonical;
    for (const QString& text : texts) {
        const QString form = text.normalized(QString::NormalizationForm_C);
        if (canonical.contains(form))
            continue;
        canonical.append(form);
        kept.append(text);
    }
    return kept.join(u'\n');
}

} // namespace tavren
