#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace tavren {

// The label of a day separator in the chat: "Today", "Yesterday" (both translated), else the weekday, month
// and day in the locale's own order ("Monday, March 3"), with the year when it is not this year.  Days are
// those of `zone`; ICU's pattern generator picks the locale's form of the fields.
QString chatDaySeparatorLabel(
    const QDateTime& when, const QDateTime& now, const QTimeZone& zone, const QLocale& locale);
// The same in the user's time zone and language, at the current time.
QString chatDaySeparatorLabel(const QDateTime& when);

} // namespace tavren
