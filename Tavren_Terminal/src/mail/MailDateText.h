#pragma once

#include <QDateTime>
#include <QString>

namespace tavren {

// A message's date as the readers show it: month, day and year in the locale's own form and its short
// time, in local time.
QString mailDateTimeText(const QDateTime& date);

} // namespace tavren
