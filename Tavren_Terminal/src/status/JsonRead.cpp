/*
 * Reads JSON values strictly by type and writes string maps back; a value of the wrong type is
 * never converted, it gives nothing.
 */
#include "status/JsonRead.h"

#include <QVariant>

#include <cmath>

namespace tavren::boardstatus::json {

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    // An integer that Qt kept as such is returned here without passing through a double, which
    // could not hold every value above 2^53.
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    // 2^63 is exactly representable; every double below it and at or above -2^63 converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // 2.0 passes as 2 and 2.5 fails the truncation test. The range is tested before the cast
    // because casting a double outside it is undefined.
    if (!std::isfinite(number) || std::trunc(number) != number || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<QString> string(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> boolean(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<QMap<QString, QString>> stringMap(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    QMap<QString, QString> map;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string discards the entries gathered so far, so callers never
        // get half a map.
        if (!it.value().isString())
            return std::nullopt;
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

QJsonValue toValue(const QMap<QString, QString>& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

} // namespace tavren::boardstatus::json
