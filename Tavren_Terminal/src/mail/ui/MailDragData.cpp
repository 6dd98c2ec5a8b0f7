/*
 * Offers the dragged messages in four formats and builds the data when it is asked for. The
 * constructor requests the raw sources, whose answers fill a shared map; messageBytes takes a
 * message from that map or makes a substitute, and files() writes the same bytes to disk. Two
 * requests during one drag can therefore give different bytes.
 */
#include "mail/ui/MailDragData.h"

#include "mail/MailMessageFile.h"
#include "mail/MailSession.h"

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// One folder for the process's dragged-out messages: made 0700 on first use, removed at exit.
QTemporaryDir& dragFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + u"/tavren-mail-drag-XXXXXX"_s);
    return folder;
}

} // namespace

MailDragData::MailDragData(MailSession* session, QList<ClientEmail> emails)
    : emails_(std::move(emails))
{
    // Without a session nothing is requested, and messageBytes falls back to the synthesized
    // source for each message.
    if (!session)
        return;
    for (const ClientEmail& email : emails_) {
        session->fetchRawSource(email.id, [raw = raw_, id = email.id](std::optional<QByteArray> bytes) {
            // A failed fetch leaves no entry, which messageBytes treats just like an answer that
            // has not come yet.
            if (bytes)
                (*raw)[id] = *bytes;
        });
    }
}

QByteArray MailDragData::messageBytes(const ClientEmail& email) const
{
    const auto found = raw_->find(email.id);
    return found != raw_->end() ? found->second : MailMessageFile::synthesizedEmailSource(email);
}

QList<QUrl> MailDragData::files() const
{
    QList<QUrl> urls;
    QTemporaryDir& folder = dragFolder();
    if (folder.isValid()) {
        for (const ClientEmail& email : emails_) {
            // A folder per message, so that two subjects alike give two files.
            const QString dir = folder.filePath(QString::number(email.id));
            // mkpath also succeeds when the folder is already there, as on a second request for
            // the same message.
            if (!QDir().mkpath(dir))
                continue;
            // QSaveFile puts the new content in place at commit, so a file handed out earlier is
            // replaced whole and not seen half written.
            QSaveFile file(dir + u'/' + MailMessageFile::emlFileName(email.subject));
            if (file.open(QIODevice::WriteOnly) && file.write(messageBytes(email)) >= 0 && file.commit())
                urls.append(QUrl::fromLocalFile(file.fileName()));
        }
    }
    return urls;
}

QStringList MailDragData::formats() const
{
    return { QString::fromLatin1(idType), QString::fromLatin1(messageType), QString::fromLatin1(dataType),
        QString::fromLatin1(uriListType) };
}

bool MailDragData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant MailDragData::retrieveData(const QString& mimeType, QMetaType) const
{
    if (mimeType == QLatin1String(idType)) {
        QStringList ids;
        for (const ClientEmail& email : emails_)
            ids.append(QString::number(email.id));
        // Messages 12 and 15 give 12, a newline and 15, with no newline at the end.
        return ids.join(u'\n').toUtf8();
    }
    if (mimeType == QLatin1String(messageType)) {
        QByteArray bytes;
        for (const ClientEmail& email : emails_)
            bytes += messageBytes(email);
        return bytes;
    }
    // Unlike the message format, this one has no substitute: messages whose raw source has not
    // come are left out, and the result may be empty.
    if (mimeType == QLatin1String(dataType)) {
        QByteArray bytes;
        for (const ClientEmail& email : emails_) {
            const auto found = raw_->find(email.id);
            if (found != raw_->end())
                bytes += found->second;
        }
        return bytes;
    }
    if (mimeType == QLatin1String(uriListType)) {
        // QMimeData expects URLs as a list of variants. Each request for this format writes the
        // files again.
        QList<QVariant> urls;
        for (const QUrl& url : files())
            urls.append(url);
        return urls;
    }
    return {};
}

} // namespace tavren
