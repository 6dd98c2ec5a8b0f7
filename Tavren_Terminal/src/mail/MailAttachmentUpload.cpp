/*
 * Reduces a file name to what the upload's name header may carry and reads the file id out of the
 * reply; both functions are stateless and work only on their argument.
 */
#include "mail/MailAttachmentUpload.h"

#include "boardsession/BoardJson.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString MailAttachmentUpload::headerFilename(const QString& filename)
{
    QString clean = filename;
    clean.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return clean;
}

std::optional<qint64> MailAttachmentUpload::fileId(const QByteArray& body)
{
    const std::optional<QJsonObject> reply = json::parseObject(body);
    if (!reply)
        return std::nullopt;
    return json::integer(*reply, "fileId"_L1);
}

} // namespace tavren
