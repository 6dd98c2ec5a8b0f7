#pragma once

#include "notifications/PushStore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavren {

// A notification's content as the push service reads and prints it:
//   {"content": {"title", "body", "threadIdentifier", "sound", "badge", "userInfo": {…}}}
// "sound" is null for silence, "default" for the system's sound, else the name of one of our sounds; "badge"
// an integer or absent.  Keys the service does not change pass through as they came.
class PushContent {
public:
    PushContent() = default;
    explicit PushContent(QJsonObject content);

    // Nothing unless the bytes are a JSON object whose "content" is an object.
    static std::optional<PushContent> parseRequest(const QByteArray& bytes);
    // The request form again: {"content": …}, compact, on one line.
    QByteArray encodedRequest() const;

    const QJsonObject& json() const { return content_; }
    QString title() const;
    QString body() const;
    QString threadIdentifier() const;
    QJsonObject userInfo() const;
    std::optional<NotificationSound> sound() const;
    std::optional<qint64> badge() const;

    void setTitle(const QString& title);
    void setBody(const QString& body);
    void setThreadIdentifier(const QString& thread);
    void setUserInfo(const QJsonObject& userInfo);
    void setSound(const std::optional<NotificationSound>& sound);
    void setBadge(qint64 badge);

    friend bool operator==(const PushContent&, const PushContent&) = default;

private:
    QJsonObject content_;
};

// A JSON number that is a whole number within 64 bits; nothing for 41.5, 1e300 or anything not a number.
std::optional<qint64> jsonInteger(const QJsonValue& value);

// Text from a board as a notification may show it: line breaks and tabs become spaces, and the other control
// characters and the bidirectional embeddings, overrides and isolates are removed, so that a push can
// neither break the desktop's layout nor show its words in another order than they were sent.
QString notificationText(const QString& text);

} // namespace tavren
