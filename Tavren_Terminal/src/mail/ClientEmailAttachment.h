#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tavren {

// One attachment of a received message.  `id` is drawn afresh for every value made, so that lists can tell
// two attachments apart; equality ignores it.
struct ClientEmailAttachment {
    static constexpr const char* defaultMimeType = "application/octet-stream";

    QUuid id = QUuid::createUuid();
    QString filename;
    QString mimeType = QString::fromLatin1(defaultMimeType);
    std::optional<QUrl> url;
    std::optional<QString> contentId;

    // None without a "filename" text; a "url" that is not a valid URL reads as absent.
    static std::optional<ClientEmailAttachment> fromJson(const QJsonObject& json);

    friend bool operator==(const ClientEmailAttachment& a, const ClientEmailAttachment& b)
    {
        return a.filename == b.filename && a.mimeType == b.mimeType && a.url == b.url
            && a.contentId == b.contentId;
    }
};

} // namespace tavren
