#include "mail/EmailSort.h"

#include <algorithm>
#include <numeric>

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

std::vector<qsizetype> sortedEmailOrder(const QList<ClientEmail>& emails, EmailSort sort)
{
    std::vector<qsizetype> order(std::size_t(emails.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype a, qsizetype b) { return emailSortsBefore(sort, emails[a], emails[b]); });
    return order;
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
