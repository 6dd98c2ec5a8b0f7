/*
 * Reads typed values out of board JSON and converts its timestamps to and from `QDateTime`. The
 * single-value readers return nothing for a missing key or a value of another type, without
 * coercion, so callers can tell absence from an empty text, zero or false. Timestamps are parsed
 * strictly by position and come back in UTC; `internetDateTimeAnyFraction` tries the parser both
 * ways for callers that do not know whether a fraction is present.
 */
#include "boardsession/BoardJson.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <limits>

namespace tavren::json {

std::optional<QString> text(const QJsonObject& object, QLatin1StringView key)
{
    // An absent key yields an undefined value, which fails the type test just as a number or null
    // does.
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger gives the default for a fraction or a value out of range; two defaults tell it apart.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    if (low != std::numeric_limits<qint64>::min())
        return low;
    // Reached when the first call gave the minimum: 1.5 now gives 0 and is refused, while a
    // genuine -9223372036854775808 gives itself again and is returned.
    const qint64 high = value.toInteger(0);
    if (high == std::numeric_limits<qint64>::min())
        return high;
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonObject& object, QLatin1StringView key)
{
    return integer(object.value(key));
}

std::optional<bool> flag(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QJsonArray> array(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        return std::nullopt;
    return value.toArray();
}

std::optional<QJsonObject> object(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        return std::nullopt;
    return value.toObject();
}

// Entries that are not objects are skipped, so `[{}, 3, {}]` gives two objects.
QList<QJsonObject> objects(const QJsonArray& array)
{
    QList<QJsonObject> out;
    out.reserve(array.size());
    for (const QJsonValue& item : array)
        if (item.isObject())
            out.append(item.toObject());
    return out;
}

// Stricter than `objects`: a single entry that is not a string refuses the whole array. An empty
// array gives an empty list, not nothing.
std::optional<QStringList> texts(const QJsonArray& array)
{
    QStringList out;
    out.reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QJsonObject> parseObject(const QByteArray& payload)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(payload, &error);
    // A valid document whose top level is an array is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

namespace {

// Reads `count` decimal digits at `at`; -1 when any of them is not a digit.
int digits(QStringView text, qsizetype at, qsizetype count)
{
    // The caller must have checked that `at + count` lies within the text. A run of digits never
    // gives a negative value, so -1 is unambiguous.
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

std::optional<QDateTime> internetDateTime(const QString& text, bool fractionalSeconds)
{
    // yyyy-MM-ddTHH:mm:ss[.f+](Z|±hh:mm), read by position: every chat line carries one, so no regex.
    const QStringView view(text);
    // The shortest accepted form is 19 characters of date and time plus `Z`. The length is tested
    // first because the fixed positions are indexed right after it.
    if (view.size() < 20 || view[4] != u'-' || view[7] != u'-' || view[10] != u'T' || view[13] != u':'
        || view[16] != u':')
        return std::nullopt;
    const int year = digits(view, 0, 4), month = digits(view, 5, 2), day = digits(view, 8, 2);
    const int hour = digits(view, 11, 2), minute = digits(view, 14, 2), second = digits(view, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    qsizetype at = 19;
    int milliseconds = 0;
    if (fractionalSeconds) {
        if (at >= view.size() || view[at] != u'.')
            return std::nullopt;
        const qsizetype first = ++at;
        while (at < view.size() && view[at] >= u'0' && view[at] <= u'9') {
            // Digits after the third are consumed but dropped, not rounded: `.1239` gives 123 ms.
            if (at - first < 3)
                milliseconds = milliseconds * 10 + (view[at].unicode() - u'0');
            ++at;
        }
        if (at == first)
            return std::nullopt;
        // Short fractions are scaled up to milliseconds: `.5` has one digit, so 5 is multiplied by
        // 10 twice and gives 500.
        for (qsizetype scale = at - first; scale < 3; ++scale)
            milliseconds *= 10;
    }
    int offsetSeconds = 0;
    // After a fraction the rest may be empty; it then fails the length test below, so a time
    // without a zone is refused.
    const QStringView zone = view.sliced(at);
    if (zone != u"Z") {
        if (zone.size() != 6 || (zone[0] != u'+' && zone[0] != u'-') || zone[3] != u':')
            return std::nullopt;
        const int hours = digits(zone, 1, 2), minutes = digits(zone, 4, 2);
        if (hours < 0 || minutes < 0 || hours > 23 || minutes > 59)
            return std::nullopt;
        // `-05:30` gives -(5 * 3600 + 30 * 60) = -19800, so 10:00 at that offset becomes 15:30
        // UTC.
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, milliseconds);
    // `digits` checks characters, not ranges, so month 13, 30 February, hour 24 and second 60 are
    // refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Qt::UTC, not QTimeZone::utc(): the same instant, but held inline, so that sorting and comparing long
    // lists of them does not go through a time zone object each time.
    if (offsetSeconds == 0)
        return QDateTime(date, time, Qt::UTC);
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds).toUTC();
}

std::optional<QDateTime> internetDateTimeAnyFraction(const QString& text)
{
    // With a fraction present this attempt fails at the zone, which then starts with a dot, and
    // the second attempt reads it.
    if (std::optional<QDateTime> plain = internetDateTime(text, false))
        return plain;
    return internetDateTime(text, true);
}

QString internetDateTimeText(const QDateTime& time)
{
    // Converted to UTC first so that the literal `Z` is true. Milliseconds are left out, so the
    // text reads back with `fractionalSeconds` false.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

} // namespace tavren::json
