/*
 * Turns a mailbox's usage and optional limit into the sheet's texts, bar length and full state,
 * with no state of its own.
 */
#include "mail/MailUsageText.h"

#include <algorithm>

namespace tavren::MailUsageText {

using namespace Qt::Literals::StringLiterals;

QString byteCount(qint64 bytes, const QLocale& locale)
{
    // SI units step by 1000, so 34567 bytes reads "34.57 kB" in an English locale.
    return locale.formattedDataSize(bytes, 2, QLocale::DataSizeSIFormat);
}

QString messagesText(const MailUsage& usage)
{
    return QString::number(usage.messages);
}

QString usingText(const MailUsage& usage, const QLocale& locale)
{
    QString text = byteCount(usage.bytes, locale);
    if (usage.limit)
        text += u" of "_s + byteCount(*usage.limit, locale);
    return text;
}

bool showsBar(const MailUsage& usage)
{
    // Excluding a limit of 0 also keeps barFraction from dividing by zero.
    return usage.limit && *usage.limit >= 1;
}

double barFraction(const MailUsage& usage)
{
    if (!showsBar(usage))
        return 0;
    // Usage may exceed the limit: 150 of 100 bytes gives 1.5, held to 1.
    return std::clamp(double(usage.bytes) / double(*usage.limit), 0.0, 1.0);
}

bool isFull(const MailUsage& usage)
{
    return usage.limit && usage.bytes >= *usage.limit;
}

std::optional<QString> footerText(const MailUsage& usage)
{
    if (!isFull(usage))
        return std::nullopt;
    return QString::fromLatin1(fullText);
}

} // namespace tavren::MailUsageText
