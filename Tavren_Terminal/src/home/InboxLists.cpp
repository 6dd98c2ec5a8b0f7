/*
 * Prepares the inbox tab's data from the boards' status records. recentMail gathers and orders the
 * entries, entryEmail turns one of them into a message, and the other functions word or count what
 * the rows and headers show. No state is kept between calls; the lookup and the current time come
 * in as arguments.
 */
#include "home/InboxLists.h"

#include <algorithm>
#include <limits>

namespace tavren::home {

using namespace Qt::Literals::StringLiterals;

namespace {

// Lies below every finite date, which puts undated mail last in a newest-first order.
constexpr boardstatus::Date mailDistantPast = -std::numeric_limits<boardstatus::Date>::infinity();

} // namespace

QString RecentMail::id() const
{
    return Favorite::idText(favorite.id) + u'-' + QString::number(mail.id);
}

QList<RecentMail> recentMail(const QList<Favorite>& boards, const StatusLookup& status)
{
    QList<RecentMail> entries;
    for (const Favorite& favorite : boards) {
        const std::optional<boardstatus::Status> record = status ? status(favorite) : std::nullopt;
        if (!record)
            continue;
        for (const boardstatus::MailItem& item : record->recentMail)
            entries.append({ favorite, item });
    }
    // The strict comparison treats two undated entries as equal, as the sort requires. Entries
    // with equal dates stay in board order, then in record order.
    std::stable_sort(entries.begin(), entries.end(), [](const RecentMail& a, const RecentMail& b) {
        return a.mail.at.value_or(mailDistantPast) > b.mail.at.value_or(mailDistantPast);
    });
    return entries;
}

ClientEmail entryEmail(const RecentMail& entry, const QList<ClientEmail>* sessionList, const QDateTime& now)
{
    if (sessionList) {
        for (const ClientEmail& listed : *sessionList) {
            // Matched by mail id alone, so the list must come from the entry's own board: the same
            // id can occur on another.
            if (listed.id == entry.mail.id)
                return listed.withUnread(entry.mail.unread);
        }
    }
    ClientEmail email;
    email.id = entry.mail.id;
    email.fromUserId = 0;
    email.fromUsername = entry.mail.from;
    email.toUserId = 0;
    email.subject = entry.mail.subject.isEmpty() ? u"(no subject)"_s : entry.mail.subject;
    email.date = entry.mail.at ? boardstatus::toDateTime(*entry.mail.at) : now;
    email.isUnread = entry.mail.unread;
    email.threadId = entry.mail.thread;
    email.threadCount = 1;
    email.threadHasUnread = false;
    return email;
}

std::optional<QString> rowBoardName(const RecentMail& entry, qsizetype boardCount)
{
    if (boardCount < 2)
        return std::nullopt;
    return entry.favorite.name;
}

QString recentHeader()
{
    return u"Recent"_s;
}

QString mailboxesHeader(qsizetype boardCount)
{
    return boardCount < 2 ? u"Mailbox"_s : u"Mailboxes"_s;
}

QString mailboxSubtitle(const std::optional<boardstatus::Status>& status)
{
    // Below 1 also covers a negative count, which would otherwise read as "-1 unread".
    if (!status || status->mail < 1)
        return u"No new mail"_s;
    return QString::number(status->mail) + u" unread"_s;
}

qint64 mailboxUnread(const std::optional<boardstatus::Status>& status)
{
    // Passed on as stored, without the lower bound that the subtitle applies.
    return status ? status->mail : 0;
}

} // namespace tavren::home
