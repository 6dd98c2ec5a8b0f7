/*
 * Builds a message list entry from the board's JSON and provides what a list needs to do with it:
 * change the read mark and dispose of many entries cheaply. fromJson() first reads the four
 * required fields and gives up if one fails, then fills the rest with fallbacks. Displayed names
 * and the subject pass through mailShownText(), and parseDate() is shared with ClientEmailDetail.
 */
#include "mail/ClientEmail.h"

#include <QThreadPool>

#include "boardsession/BoardJson.h"
#include "mail/MailShownText.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::optional<ClientEmail> ClientEmail::fromJson(const QJsonObject& json, const QDateTime& now)
{
    const std::optional<qint64> id = json::integer(json, "id"_L1);
    std::optional<QString> fromUsername = json::text(json, "fromUsername"_L1);
    std::optional<QString> toUsername = json::text(json, "toUsername"_L1);
    std::optional<QString> subject = json::text(json, "subject"_L1);
    if (!id || !fromUsername || !toUsername || !subject)
        return std::nullopt;
    ClientEmail email;
    email.id = *id;
    email.fromUserId = json::integer(json, "fromUserId"_L1).value_or(0);
    email.fromUsername = mailShownText(*fromUsername);
    email.toUserId = json::integer(json, "toUserId"_L1).value_or(0);
    email.toUsername = mailShownText(*toUsername);
    email.subject = mailShownText(*subject);
    email.date = parseDate(json, now);
    email.isUnread = json::flag(json, "isUnread"_L1).value_or(false);
    email.hasAttachments = json::flag(json, "hasAttachments"_L1).value_or(false);
    email.isExternal = json::flag(json, "isExternal"_L1).value_or(false);
    email.externalFrom = mailShownText(json::text(json, "externalFrom"_L1));
    email.externalTo = mailShownText(json::text(json, "externalTo"_L1));
    email.size = json::integer(json, "size"_L1).value_or(0);
    email.threadId = json::integer(json, "threadId"_L1);
    email.threadCount = json::integer(json, "threadCount"_L1).value_or(1);
    email.threadHasUnread = json::flag(json, "threadHasUnread"_L1).value_or(false);
    return email;
}

QDateTime ClientEmail::parseDate(const QJsonObject& json, const QDateTime& now)
{
    // Missing text and unreadable text both fall through to `now`, so the entry still has a date
    // to be shown and sorted by.
    if (std::optional<QString> text = json::text(json, "date"_L1))
        if (std::optional<QDateTime> date = json::internetDateTime(*text, false))
            return *date;
    return now;
}

ClientEmail ClientEmail::withUnread(bool unread) const
{
    ClientEmail copy = *this;
    copy.isUnread = unread;
    if (!unread)
        copy.threadHasUnread = false;
    return copy;
}

void releaseEmailList(QList<ClientEmail> list)
{
    constexpr qsizetype longList = 5000;
    // isDetached() holds when no other list shares the data, so a caller must move its list in;
    // with a copy, returning here just drops a reference. 4,999 entries are freed here, 5,000 go
    // to the pool.
    if (list.size() < longList || !list.isDetached())
        return;
    QThreadPool::globalInstance()->start([doomed = std::move(list)]() mutable { doomed = {}; });
}

} // namespace tavren
