#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavren {

// One entry of a message list, as the board sends it.  A plain value; identity for lists and selection is
// `id`, equality compares every field.
struct ClientEmail {
    qint64 id = 0;
    qint64 fromUserId = 0;
    QString fromUsername;
    qint64 toUserId = 0;
    QString toUsername;
    QString subject;
    QDateTime date;
    bool isUnread = false;
    bool hasAttachments = false;
    bool isExternal = false;
    std::optional<QString> externalFrom;
    std::optional<QString> externalTo;
    qint64 size = 0;
    std::optional<qint64> threadId;
    qint64 threadCount = 1;
    bool threadHasUnread = false;

    // None when "id", "fromUsername", "toUsername" or "subject" is missing or of another type.  A "date"
    // that is not an internet date-time with whole seconds (or is missing) becomes `now`.
    static std::optional<ClientEmail> fromJson(
        const QJsonObject& json, const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The date of a message object: "yyyy-MM-ddTHH:mm:ss" and Z or a ±hh:mm offset, nothing else;
    // `now` otherwise.
    static QDateTime parseDate(const QJsonObject& json, const QDateTime& now);

    // A copy marked read or unread; marking read also clears the conversation's unread mark, marking
    // unread leaves it as it was.
    ClientEmail withUnread(bool unread) const;

    friend bool operator==(const ClientEmail&, const ClientEmail&) = default;
};

// Lets go of a list on a pool thread when it is long: freeing 100,000 entries' texts is work the main thread
// need not do.  A short list, or one still shared elsewhere, simply goes here.
void releaseEmailList(QList<ClientEmail> list);

} // namespace tavren
