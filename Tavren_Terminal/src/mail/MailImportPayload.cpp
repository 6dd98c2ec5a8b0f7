#include "mail/MailImportPayload.h"

#include <QDateTime>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QString utf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

} // namespace

QString MailImportPayload::dateText(MboxParser::Clock::time_point date)
{
    const qint64 seconds = std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(u"yyyy-MM-ddTHH:mm:ss'Z'"_s);
}

QJsonObject MailImportPayload::of(const MboxParser::RawMessage& message)
{
    QJsonObject payload {
        { u"fromName"_s, utf8(message.fromName) },
        { u"fromAddress"_s, utf8(message.fromAddress) },
        { u"toName"_s, utf8(message.toName) },
        { u"toAddress"_s, utf8(message.toAddress) },
        { u"subject"_s, utf8(message.subject) },
        { u"date"_s, dateText(message.date) },
        { u"folder"_s, utf8(message.folder) },
        { u"hasAttachments"_s, message.hasAttachments },
        { u"body"_s, utf8(message.body) },
    };
    if (message.messageId)
        payload.insert(u"messageId"_s, utf8(*message.messageId));
    if (message.inReplyTo)
        payload.insert(u"inReplyTo"_s, utf8(*message.inReplyTo));
    return payload;
}

} // namespace tavren
