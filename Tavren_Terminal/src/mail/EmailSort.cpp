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

// The keys are read once per entry: comparing QDateTime values converts both on every comparison.
std::vector<qsizetype> sortedEmailOrder(const QList<ClientEmail>& emails, EmailSort sort)
{
    struct Key {
        qint64 time;
        bool unread;
    };
    std::vector<Key> keys;
    keys.reserve(std::size_t(emails.size()));
    for (const ClientEmail& email : emails)
        keys.push_back({ email.date.isValid() ? email.date.toMSecsSinceEpoch() : 0, email.isUnread });
    std::vector<qsizetype> order(std::size_t(emails.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    auto before = [&](qsizetype ia, qsizetype ib) {
        const Key& a = keys[std::size_t(ia)];
        const Key& b = keys[std::size_t(ib)];
        switch (sort) {
        case EmailSort::dateDesc:
            return a.time > b.time;
        case EmailSort::dateAsc:
            return a.time < b.time;
        case EmailSort::unreadFirst:
            return a.unread != b.unread ? a.unread : a.time > b.time;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), before);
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
