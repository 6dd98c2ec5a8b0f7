/*
 * Writes and reads date-time text in UTC, where reading checks the shape with a pattern first and
 * the calendar and clock values afterwards.
 */
#include "favorites/InternetDateTime.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace tavren {

QString InternetDateTime::format(const QDateTime& dateTime)
{
    return dateTime.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

std::optional<QDateTime> InternetDateTime::parse(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):(\\d{2}))$"));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return match.captured(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    // The pattern admits any digits, so "2024-02-30" or a seconds value of 60 is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    // Stays zero for "Z". For "-05:30" it becomes (5 * 60 + 30) * 60 * -1 = -19800, and 12:00:00
    // at that offset is 17:30:00 in UTC.
    int offsetSeconds = 0;
    if (match.captured(7).isEmpty()) {
        const int hours = number(9);
        const int minutes = number(10);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60 * (match.captured(8) == u"-" ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

} // namespace tavren
