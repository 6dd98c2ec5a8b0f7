#pragma once

#include <QDateTime>
#include <QString>

namespace tavren {

// A message's date as the readers show it: "MMM d, yyyy" and the locale's short time, in local time.  The
// format is made once for the process.
QString mailDateTimeText(const QDateTime& date);

} // namespace tavren
