#pragma once

#include "mail/ClientEmail.h"

#include <QList>
#include <QString>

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

// Positions into `emails` in display order; entries that compare equal keep the board's order.
std::vector<qsizetype> sortedEmailOrder(const QList<ClientEmail>& emails, EmailSort sort);
QList<ClientEmail> sortedEmails(const QList<ClientEmail>& emails, EmailSort sort);

} // namespace tavren
