#pragma once

#include "mail/MailSession.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace tavren {

// What the account sheet shows of the mailbox's size.
namespace MailUsageText {

inline constexpr const char* fullText
    = "Your mailbox is full. Mail from people on this board still arrives, but internet mail is returned and "
      "imports stop. Delete mail and empty Trash to make room.";

// A byte count in SI units ("34.57 kB", "1.05 MB") in the locale's digits.
QString byteCount(qint64 bytes, const QLocale& locale = QLocale());
QString messagesText(const MailUsage& usage);
// The bytes used, and " of " the limit when there is one.
QString usingText(const MailUsage& usage, const QLocale& locale = QLocale());
// The bar needs a limit of at least one byte to measure against.
bool showsBar(const MailUsage& usage);
// Used over limit, at most 1; 0 without a bar.
double barFraction(const MailUsage& usage);
// At or above the limit: the bar turns red and the footer says so.
bool isFull(const MailUsage& usage);
std::optional<QString> footerText(const MailUsage& usage);

} // namespace MailUsageText

} // namespace tavren
