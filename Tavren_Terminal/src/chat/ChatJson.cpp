/*
 * Reads JSON with strict types and converts times between text and QDateTime. The readers return
 * nothing for a missing key or a value of another type, so a caller can tell absent from empty,
 * zero or false. Packets enter through parseObject(), their fields are taken out with the typed
 * readers, and compact() turns an object back into bytes. The time functions accept one fixed form
 * and work in UTC.
 */
#include "chat/ChatJson.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QTimeZone>

#include <limits>

namespace tavren::json {

std::optional<QString> text(const QJsonObject& object, QLatin1StringView key)
{
    // A missing key yields an undefined value, which fails the type test just as a wrong type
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
    // 7 returns here at once. 1.5 gives the minimum here and 0 below, so it is refused; a real
    // minimum gives itself both times and is returned by the second test.
    if (low != std::numeric_limits<qint64>::min())
        return low;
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

QList<QJsonObject> objects(const QJsonArray& array)
{
    QList<QJsonObject> out;
    out.reserve(array.size());
    // Items that are not objects are skipped, so the result can be shorter than the array and its
    // indexes need not match.
    for (const QJsonValue& item : array)
        if (item.isObject())
            out.append(item.toObject());
    return out;
}

std::optional<QStringList> texts(const QJsonArray& array)
{
    QStringList out;
    out.reserve(array.size());
    // Unlike objects(), one item of another type refuses the whole array; an empty array gives an
    // empty list.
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
    // Valid JSON with an array at the top is refused too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

std::optional<QDateTime> internetDateTime(const QString& text, bool fractionalSeconds)
{
    // The empty group 7 stands where the other pattern has the fraction, so the zone is group 8 in
    // both.
    static const QRegularExpression plain(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})()(Z|[+-]\d{2}:\d{2})$)"));
    static const QRegularExpression fractional(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.(\d+)(Z|[+-]\d{2}:\d{2})$)"));
    const QRegularExpressionMatch match = (fractionalSeconds ? fractional : plain).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    auto number = [&](int group) { return match.capturedView(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    int milliseconds = 0;
    if (fractionalSeconds) {
        // Padded and then cut to three digits: "5" becomes 500 and "123456" becomes 123, without
        // rounding.
        const QString digits = (match.captured(7) + QStringLiteral("00")).left(3);
        milliseconds = digits.toInt();
    }
    const QTime time(number(4), number(5), number(6), milliseconds);
    // The patterns check only digits, so February 30 or hour 25 gets this far and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QStringView zone = match.capturedView(8);
    int offsetSeconds = 0;
    if (zone != u"Z") {
        const int hours = zone.sliced(1, 2).toInt();
        const int minutes = zone.sliced(4, 2).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // The sign applies to hours and minutes together: "+05:30" is 19800 seconds and "-05:30"
        // is -19800.
        offsetSeconds = (hours * 3600 + minutes * 60) * (zone[0] == u'-' ? -1 : 1);
    }
    return QDateTime(date, time, QTimeZone(offsetSeconds)).toUTC();
}

std::optional<QDateTime> internetDateTimeAnyFraction(const QString& text)
{
    // Each pattern refuses the other's form, so a text matches at most one of the two attempts.
    if (std::optional<QDateTime> plain = internetDateTime(text, false))
        return plain;
    return internetDateTime(text, true);
}

QString internetDateTimeText(const QDateTime& time)
{
    // Milliseconds are dropped, so the text is one that internetDateTime() reads with
    // `fractionalSeconds` false.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

} // namespace tavren::json
