#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

namespace tavren {

// A date written in the locale's own form of the fields a skeleton names (ICU's date skeletons: "MMMd"
// for month and day, "yMMMd" with the year), in `zone`: "Mar 3, 2026" in English, "3. März 2026" in
// German.  Never a fixed English order.  The formats are made once per locale, skeleton and zone and
// kept, since lists write thousands of dates.
QString localeDateText(const QDateTime& when, QStringView skeleton, const QLocale& locale = QLocale(),
    const QTimeZone& zone = QTimeZone::systemTimeZone());

// The same for a calendar day, without a time zone.
QString localeDateText(const QDate& day, QStringView skeleton, const QLocale& locale = QLocale());

} // namespace tavren
