#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace tavren::home {

// The short time text of a chat row: the time for a date today, the abbreviated weekday up to six whole days
// back (or for a date ahead), else day and abbreviated month in the locale's order.  `now` is given so that
// the rule does not depend on the clock.
QString timeText(const QDateTime& date, const QDateTime& now, const QLocale& locale = QLocale());

// The locale's pattern for day and abbreviated month, such as "d MMM" or "MMM d".
QString dayMonthPattern(const QLocale& locale);

} // namespace tavren::home
