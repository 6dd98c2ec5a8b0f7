#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tavren {

// Internet date-time text (RFC 3339) with whole seconds, as the favourites are stored: written in UTC with a
// "Z", read strictly (a fraction of a second, a missing zone or an impossible date is refused).
class InternetDateTime {
public:
    InternetDateTime() = delete;

    // "2024-03-01T12:30:05Z"; the fraction of a second is dropped.
    static QString format(const QDateTime& dateTime);
    // Accepts "Z" or an offset "+hh:mm" / "-hh:mm"; the result is in UTC.
    static std::optional<QDateTime> parse(const QString& text);
};

} // namespace tavren
