#pragma once

#include "mail/ClientEmailAttachment.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// One whole message: an opened message or one message of a conversation.  A plain value; identity is `id`,
// equality compares every field (attachments by their own equality, which ignores their ids).
struct ClientEmailDetail {
    qint64 id = 0;
    qint64 fromUserId = 0;
    QString fromUsername;
    qint64 toUserId = 0;
    QString toUsername;
    QString subject;
    QString body;
    std::optional<QString> htmlBody;
    QDateTime date;
    bool isUnread = false;
    bool hasAttachments = false;
    bool isExternal = false;
    // Replies to internet mail go here when it is given.
    std::optional<QString> externalFrom;
    std::optional<QString> externalTo;
    std::optional<QString> rawHeaders;
    bool hasRawSource = false;
    QList<ClientEmailAttachment> attachments;

    // None when "id", "fromUsername", "toUsername" or "subject" is missing or of another type.  The
    // attachments are read only from an array of objects (any other item empties the list), and an object
    // without a file name is left out.
    static std::optional<ClientEmailDetail> fromJson(
        const QJsonObject& json, const QDateTime& now = QDateTime::currentDateTimeUtc());

    friend bool operator==(const ClientEmailDetail&, const ClientEmailDetail&) = default;
};

} // namespace tavren
