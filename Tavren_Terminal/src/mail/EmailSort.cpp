#include "mail/EmailSort.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QString emailSortTitle(EmailSort sort)
{
    switch (sort) {
    case EmailSort::dateDesc:
        return u"Newest First"_s;
    case EmailSort::dateAsc:
        return u"Oldest First"_s;
    case EmailSort::unreadFirst:
        return u"Unread First"_s;
    }
    return {};
}

std::optional<EmailSort> emailSortFromTitle(const QString& title)
{
    for (EmailSort sort : allEmailSorts)
        if (emailSortTitle(sort) == title)
            return sort;
    return std::nullopt;
}

bool emailSortsBefore(EmailSort sort, const ClientEmail& a, const ClientEmail& b)
{
    switch (sort) {
    case EmailSort::dateDesc:
        return a.date > b.date;
    case EmailSort::dateAsc:
        return a.date < b.date;
    case EmailSort::unreadFirst:
        if (a.isUnread != b.isUnread)
            return a.isUnread;
        return a.date > b.date;
    }
    return false;
}

std::vector<EmailSortKey> emailSortKeys(const QList<ClientEmail>& emails, EmailSort sort)
{
    std::vector<EmailSortKey> keys;
    keys.reserve(std::size_t(emails.size()));
    for (qsizetype at = 0; at < emails.size(); ++at) {
        const ClientEmail& email = emails[at];
        const qint64 time = email.date.isValid() ? email.date.toMSecsSinceEpoch() : 0;
        // ~time reverses the order without the overflow a negation has at the smallest time.
        keys.push_back({ sort == EmailSort::unreadFirst && !email.isUnread ? 1 : 0,
            sort == EmailSort::dateAsc ? time : ~time, at });
    }
    return keys;
}

// The keys are sorted with their positions beside them: the position breaks ties, so the sort keeps the
// board's order without a stable sort's extra passes, and no comparison looks anything up.
std::vector<qsizetype> sortedKeyOrder(std::vector<EmailSortKey> keys)
{
    std::sort(keys.begin(), keys.end());
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const EmailSortKey& key : keys)
        order.push_back(key.at);
    return order;
}

std::vector<qsizetype> sortedEmailOrder(const QList<ClientEmail>& emails, EmailSort sort)
{
    return sortedKeyOrder(emailSortKeys(emails, sort));
}

QList<ClientEmail> sortedEmails(const QList<ClientEmail>& emails, EmailSort sort)
{
    QList<ClientEmail> out;
    out.reserve(emails.size());
    for (qsizetype at : sortedEmailOrder(emails, sort))
        out.append(emails[at]);
    return out;
}

} // namespace tavren
