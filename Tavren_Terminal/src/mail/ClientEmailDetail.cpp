/*
 * Builds a whole message from the board's JSON, with the same required fields as
 * ClientEmail::fromJson(), and adds the bodies, raw headers and attachments. Names, subject and
 * outside addresses go through mailShownText(); the bodies and raw headers are kept as
 * json::text() gives them. The date rule is ClientEmail::parseDate(), so a list entry and its
 * opened message read the same text alike.
 */
#include "mail/ClientEmailDetail.h"

#include "boardsession/BoardJson.h"
#include "mail/ClientEmail.h"
#include "mail/MailShownText.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QList<ClientEmailAttachment> readAttachments(const QJsonObject& json)
{
    QList<ClientEmailAttachment> attachments;
    const std::optional<QJsonArray> items = json::array(json, "attachments"_L1);
    // Checked over the whole array before anything is read, so a list is never half taken: two
    // good objects followed by a number give no attachments.
    if (!items
        || !std::all_of(items->begin(), items->end(), [](const QJsonValue& v) { return v.isObject(); }))
        return attachments;
    for (const QJsonValue& item : *items)
        if (std::optional<ClientEmailAttachment> attachment
            = ClientEmailAttachment::fromJson(item.toObject()))
            attachments.append(std::move(*attachment));
    return attachments;
}

} // namespace

std::optional<ClientEmailDetail> ClientEmailDetail::fromJson(const QJsonObject& json, const QDateTime& now)
{
    const std::optional<qint64> id = json::integer(json, "id"_L1);
    std::optional<QString> fromUsername = json::text(json, "fromUsername"_L1);
    std::optional<QString> toUsername = json::text(json, "toUsername"_L1);
    std::optional<QString> subject = json::text(json, "subject"_L1);
    if (!id || !fromUsername || !toUsername || !subject)
        return std::nullopt;
    ClientEmailDetail detail;
    detail.id = *id;
    detail.fromUserId = json::integer(json, "fromUserId"_L1).value_or(0);
    detail.fromUsername = mailShownText(*fromUsername);
    detail.toUserId = json::integer(json, "toUserId"_L1).value_or(0);
    detail.toUsername = mailShownText(*toUsername);
    detail.subject = mailShownText(*subject);
    detail.body = json::text(json, "body"_L1).value_or(QString());
    detail.htmlBody = json::text(json, "htmlBody"_L1);
    detail.date = ClientEmail::parseDate(json, now);
    detail.isUnread = json::flag(json, "isUnread"_L1).value_or(false);
    // Taken from the board's flag, not from the list read below, so it can be true while
    // attachments is empty.
    detail.hasAttachments = json::flag(json, "hasAttachments"_L1).value_or(false);
    detail.isExternal = json::flag(json, "isExternal"_L1).value_or(false);
    detail.externalFrom = mailShownText(json::text(json, "externalFrom"_L1));
    detail.externalTo = mailShownText(json::text(json, "externalTo"_L1));
    detail.rawHeaders = json::text(json, "rawHeaders"_L1);
    detail.hasRawSource = json::flag(json, "hasRawSource"_L1).value_or(false);
    detail.attachments = readAttachments(json);
    return detail;
}

} // namespace tavren
