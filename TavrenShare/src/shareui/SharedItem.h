#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QMimeData;
class QUrl;

namespace tavren {

// One thing handed to the share program: a command-line argument, standard input, or a piece of a drop.
// `rule` decides what it adds: a picture file is copied and prepared, any other file copied, a web link
// and a text become part of the message, dropped picture bytes are written as "Image.<format>".
struct SharedItem {
    enum class Rule { picture, link, text, file, pictureData, refused };

    Rule rule = Rule::refused;
    QString path; // picture, file: the local path as given
    QString text; // link: the URL's full text; text: the text itself
    QByteArray data; // pictureData: the encoded picture
    QString label; // how a problem names the item; refused: also why it is refused (`reason`)
    QString reason;

    // A path or file: URL is a file (a picture when its type is one); an http or https URL a link.
    static SharedItem fromArgument(const QString& argument);
    static SharedItem fromUrl(const QUrl& url, const QString& label);
    static SharedItem fromText(const QString& text);
    static SharedItem fromPictureData(const QByteArray& data);

    // What a drop adds: its URLs when it has some, else its text, else its picture.
    static QList<SharedItem> fromDrop(const QMimeData& mime);

    // Whether QMimeDatabase's type of the file is a picture type or inherits one.
    static bool isPictureFile(const QString& path);
    // "png" for PNG bytes, "jpg" for JPEG, the reader's name for other formats; empty when no reader knows
    // the data.
    static QString pictureDataExtension(const QByteArray& data);
};

// The message text the texts make: canonical repeats dropped (the first stays), the rest joined by LF.
QString joinedTexts(const QStringList& texts);
// Whether `text` equals one of `texts` under canonical equivalence.
bool containsCanonically(const QStringList& texts, const QString& text);

} // namespace tavren
