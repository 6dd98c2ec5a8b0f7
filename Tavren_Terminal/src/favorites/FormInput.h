#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavren {

// How the favourites forms read what the user typed.  Trimming removes spaces and tabs at both ends, never
// line breaks; passwords are never trimmed.
namespace FormInput {

QString trimmed(const QString& text);
bool isBlank(const QString& text);

// A whole decimal number: an optional sign, then one or more digits, nothing else (not even white space),
// within a signed 64-bit integer.
std::optional<qint64> wholeNumber(const QString& text);

// A port for a connection attempt: digits only, optionally after a plus sign (a minus sign only with the
// value zero), 0…65535.
std::optional<quint16> probePort(const QString& text);

// A host name or address that could be meant as typed: no blank inside, no empty, leading or trailing dot,
// no label that begins or ends with a hyphen, and an all-digit name only as a whole IPv4 address.  "bbs."
// and "192.168" are still being typed; "bbs", "bbs.example.com", "10.0.0.1" and "::1" are complete.
bool isCompleteHost(const QString& text);

// A port a favourite can keep: a whole number in 1…65535.
std::optional<qint64> storablePort(const QString& text);

} // namespace FormInput

} // namespace tavren
