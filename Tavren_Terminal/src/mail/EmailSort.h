#pragma once

#include "mail/ClientEmail.h"

#include <QList>
#include <QString>

#include <compare>
#include <optional>
#include <vector>

namespace tavren {

// The orders of the mail window's list, in the order its menu offers them.  Chosen per window and never
// stored: a new window starts with the newest first.
enum class EmailSort { dateDesc, dateAsc, unreadFirst };

inline constexpr EmailSort allEmailSorts[]
    = { EmailSort::dateDesc, EmailSort::dateAsc, EmailSort::unreadFirst };

// "Newest First", "Oldest First", "Unread First".
QString emailSortTitle(EmailSort sort);
// The order of a title, compared whole and case-sensitively.
std::optional<EmailSort> emailSortFromTitle(const QString& title);

// Whether `a` goes before `b`.  Only a message's own unread mark counts; a conversation's unread reply does
// not lift a read entry.
bool emailSortsBefore(EmailSort sort, const ClientEmail& a, const ClientEmail& b);

// An entry's place in an order, read once from the entry (comparing QDateTime values converts both on every
// comparison): keys compare as their entries are shown, and none are equal, since the position in the board's
// list breaks ties.
struct EmailSortKey {
    int group = 0; // unread first: 0 unread, 1 read
    qint64 time = 0; // ascending in display order
    qsizetype at = 0; // in the board's list
    auto operator<=>(const EmailSortKey&) const = default;
};
std::vector<EmailSortKey> emailSortKeys(const QList<ClientEmail>& emails, EmailSort sort);

// The keys' positions in display order.
std::vector<qsizetype> sortedKeyOrder(std::vector<EmailSortKey> keys);
// Positions into `emails` in display order; entries that compare equal keep the board's order.
std::vector<qsizetype> sortedEmailOrder(const QList<ClientEmail>& emails, EmailSort sort);
QList<ClientEmail> sortedEmails(const QList<ClientEmail>& emails, EmailSort sort);

} // namespace tavren
