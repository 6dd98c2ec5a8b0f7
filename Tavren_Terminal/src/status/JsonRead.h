#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>

#include <optional>

// Typed reads of JSON values for the status records: each gives no value when the JSON value is missing or
// of another type, so that callers decide what a missing value means.
namespace tavren::boardstatus::json {

// A whole number that fits 64 bits.  Qt keeps integers of the text exact; a number with a fraction, or a
// double outside the range, gives no value instead of a rounded or undefined conversion.
std::optional<qint64> integer(const QJsonValue& value);
std::optional<QString> string(const QJsonValue& value);
std::optional<bool> boolean(const QJsonValue& value);
// An object whose every value is a string; any other value makes the whole map absent.
std::optional<QMap<QString, QString>> stringMap(const QJsonValue& value);

inline QJsonValue toValue(qint64 value)
{
    return QJsonValue(value);
}
inline QJsonValue toValue(double value)
{
    return QJsonValue(value);
}
inline QJsonValue toValue(bool value)
{
    return QJsonValue(value);
}
inline QJsonValue toValue(const QString& value)
{
    return QJsonValue(value);
}
QJsonValue toValue(const QMap<QString, QString>& map);

} // namespace tavren::boardstatus::json
