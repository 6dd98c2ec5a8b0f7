#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace tavren::json {

// Lenient readers of board JSON: a key that is missing, or holds another JSON type than the one asked
// for, reads as absent.  Shared by the board sessions (chat, mail).

std::optional<QString> text(const QJsonObject& object, QLatin1StringView key);
// A whole JSON number that fits 64 bits; 3.5 or "3" are absent.
std::optional<qint64> integer(const QJsonObject& object, QLatin1StringView key);
std::optional<bool> flag(const QJsonObject& object, QLatin1StringView key);
std::optional<QJsonArray> array(const QJsonObject& object, QLatin1StringView key);
std::optional<QJsonObject> object(const QJsonObject& object, QLatin1StringView key);
// The objects of a list; other items are left out.
QList<QJsonObject> objects(const QJsonArray& array);
// The texts of a list; none when an item is not text.
std::optional<QStringList> texts(const QJsonArray& array);
std::optional<qint64> integer(const QJsonValue& value);

// A JSON object in its compact form.
QByteArray compact(const QJsonObject& object);
// The object of a payload; none when it does not parse or is not an object.
std::optional<QJsonObject> parseObject(const QByteArray& payload);

// ISO 8601 "internet date and time": yyyy-MM-ddTHH:mm:ss followed by Z or ±hh:mm.  With `fractionalSeconds`
// the seconds must carry a fraction (".123"); without, they must not.  Anything else is none.
std::optional<QDateTime> internetDateTime(const QString& text, bool fractionalSeconds = false);
// The plain form first, then the fractional one.
std::optional<QDateTime> internetDateTimeAnyFraction(const QString& text);
// The current time written back as yyyy-MM-ddTHH:mm:ssZ (UTC, whole seconds).
QString internetDateTimeText(const QDateTime& time);

} // namespace tavren::json
