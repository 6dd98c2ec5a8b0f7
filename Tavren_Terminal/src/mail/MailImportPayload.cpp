/*
 * Turns a parsed mbox message into the JSON object that describes it, in two ways: as a
 * QJsonObject, or as bytes appended directly to one buffer. Both take the date from the same
 * function and leave out the same absent ids. A field added to one form must be added to the
 * other, or the two stop describing the same object.
 */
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

namespace {

// A JSON string of UTF-8 text; text that is not UTF-8 is read as Qt reads it (bad bytes become U+FFFD).
void appendString(QByteArray& out, const std::string& text)
{
    // The conversion yields valid UTF-8, so the call goes one level deep at most. Without this
    // branch the bad bytes would be copied as they are and the JSON would not be valid UTF-8.
    if (!QByteArrayView(text.data(), qsizetype(text.size())).isValidUtf8()) {
        appendString(out, QString::fromUtf8(text.data(), qsizetype(text.size())).toStdString());
        return;
    }
    static constexpr char hex[] = "0123456789abcdef";
    out.append('"');
    const char* run = text.data();
    const char* end = text.data() + text.size();
    for (const char* p = run; p != end; ++p) {
        // As unsigned, the bytes of multi-byte characters are 0x80 and above and pass the test
        // below; a signed char would make them negative and have them escaped as controls.
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Plain bytes are copied in runs: what lies between the last escaped byte and this one
        // goes out at once, and the next run starts behind it.
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append("\\u00");
            out.append(hex[c >> 4]);
            out.append(hex[c & 15]);
        }
    }
    out.append(run, end - run);
    out.append('"');
}

void appendField(QByteArray& out, const char* key, const std::string& value)
{
    // A size of 1 means that only the opening brace is there, so the first field gets no comma.
    // The key is written without escaping and must be plain text.
    out.append(out.size() > 1 ? ",\"" : "\"").append(key).append("\":");
    appendString(out, value);
}

} // namespace

QByteArray MailImportPayload::json(const MboxParser::RawMessage& message)
{
    QByteArray out;
    out.reserve(qsizetype(message.body.size() + message.subject.size()) + 256);
    out.append('{');
    appendField(out, "fromName", message.fromName);
    appendField(out, "fromAddress", message.fromAddress);
    appendField(out, "toName", message.toName);
    appendField(out, "toAddress", message.toAddress);
    appendField(out, "subject", message.subject);
    appendField(out, "date", dateText(message.date).toStdString());
    appendField(out, "folder", message.folder);
    // A bare boolean, not a string, so it bypasses appendField; its comma is fixed because fields
    // always come before it.
    out.append(",\"hasAttachments\":").append(message.hasAttachments ? "true" : "false");
    appendField(out, "body", message.body);
    if (message.messageId)
        appendField(out, "messageId", *message.messageId);
    if (message.inReplyTo)
        appendField(out, "inReplyTo", *message.inReplyTo);
    out.append('}');
    return out;
}

QString MailImportPayload::dateText(MboxParser::Clock::time_point date)
{
    // Rounds down on both sides of the epoch: half a second before it gives -1, where plain
    // truncation would give 0.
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
