/*
 * Checks a date-time text by its length and fixed character positions, then turns it into a UTC
 * instant. The length test comes first because the helpers index the text without checking bounds,
 * and the length also decides which zone form is read.
 */
#include "status/InternetDate.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

namespace tavren::boardstatus {

namespace {

// The number of `count` decimal digits at `at`, or -1.
int digits(QStringView text, qsizetype at, int count)
{
    // The caller must have made sure that `count` characters exist from `at` on. Only ASCII digits
    // count, so a sign or a space gives -1.
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool isAt(QStringView text, qsizetype at, char16_t c)
{
    return text[at].unicode() == c;
}

} // namespace

std::optional<Date> parseInternetDate(QStringView text)
{
    // YYYY-MM-DDTHH:MM:SS is 19 characters, then "Z" or "+HH:MM".
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (!isAt(text, 4, u'-') || !isAt(text, 7, u'-') || !isAt(text, 10, u'T') || !isAt(text, 13, u':')
        || !isAt(text, 16, u':'))
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    // The digits can still spell something impossible: 30 February fails as a date, and hour 24 or
    // second 60 as a time.
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (!isAt(text, 19, u'Z'))
            return std::nullopt;
    } else {
        const bool plus = isAt(text, 19, u'+');
        if ((!plus && !isAt(text, 19, u'-')) || !isAt(text, 22, u':'))
            return std::nullopt;
        const int offsetHours = digits(text, 20, 2), offsetMinutes = digits(text, 23, 2);
        if (offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (plus ? 1 : -1) * (offsetHours * 3600 + offsetMinutes * 60);
    }
    // Local time is UTC plus the offset, so the offset is subtracted: 18:45 with "+01:00" has 3600
    // seconds and becomes 17:45 UTC.
    const QDateTime utc = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    return fromDateTime(utc);
}

} // namespace tavren::boardstatus
