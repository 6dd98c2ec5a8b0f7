#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// One forum of a conference.
struct ForumNode {
    QString id;
    QString name;
    QString description;
    qint64 totalMessages = 0;
    qint64 unread = 0;
    bool canPost = false;
    bool readOnly = true;
    std::optional<QDateTime> lastPostAt;

    // None without a text "id" and "name".
    static std::optional<ForumNode> fromJson(const QJsonObject& object);
    friend bool operator==(const ForumNode&, const ForumNode&) = default;
};

// A group of forums.
struct ForumConferenceNode {
    QString id;
    QString name;
    QString description;
    QList<ForumNode> forums;

    // None without a text "id" and "name"; forum entries that do not read are left out.
    static std::optional<ForumConferenceNode> fromJson(const QJsonObject& object);
    friend bool operator==(const ForumConferenceNode&, const ForumConferenceNode&) = default;
};

// One message.  In the thread list it is a thread's root with a summary of its replies (`replyCount`,
// `lastReplyAt`, `lastAuthorName`, `preview`, `unread`); inside an open thread `isUnread` marks the message.
struct ForumMessage {
    QString id;
    QString forumId;
    std::optional<QString> parentId;
    QString subject;
    std::optional<QString> body;
    QString authorName = QStringLiteral("unknown");
    std::optional<QString> authorOrigin;
    QString to = QStringLiteral("All");
    QDateTime date;
    bool isOwn = false;
    std::optional<qint64> replyCount;
    std::optional<QDateTime> lastReplyAt;
    std::optional<QString> lastAuthorName;
    std::optional<QString> preview;
    qint64 unread = 0;
    bool isBlocked = false;
    bool isUnread = false;

    // None without a text "id", "forumId" and "subject".  A "date" that does not read is `now`.
    static std::optional<ForumMessage> fromJson(const QJsonObject& object, const QDateTime& now);
    friend bool operator==(const ForumMessage&, const ForumMessage&) = default;
};

// The board's dates: RFC 3339 internet date and time without fractional seconds; anything else is none.
std::optional<QDateTime> parseForumDate(const QJsonValue& value);

// A body's short plain-text preview: colour and other sequences out, blank and quoted (">") lines dropped,
// the first three lines, at most 240 user-perceived characters; none when nothing is left.
std::optional<QString> stripANSIEscapes(const std::optional<QString>& body);

// A thread's summary in the thread list once one of its replies is gone: one reply fewer, and the last reply
// and preview taken from the newest reply left in `remaining` (the open thread's messages after the delete),
// or the root's own preview when no reply is left.
ForumMessage summaryAfterDelete(ForumMessage thread, const QList<ForumMessage>& remaining);

// An id read as a signed decimal number (an optional sign, then digits); anything else, and an overflow, is
// 0.
qint64 forumIdNumber(const QString& id);

} // namespace tavren
