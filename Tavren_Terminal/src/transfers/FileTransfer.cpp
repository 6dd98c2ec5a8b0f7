/*
 * Turns transfer records into display text and raw values, and raw values back into enums. Two
 * constant tables pair each enum value with its word, and a pair of small templates searches them
 * in either direction, so that writing and parsing use the same words. The time and size texts are
 * worked out afresh from the byte counts on each call.
 */
#include "transfers/FileTransfer.h"

namespace tavren {

namespace {

constexpr std::pair<FileTransfer::Direction, const char*> directionNames[] = {
    { FileTransfer::Direction::download, "Download" },
    { FileTransfer::Direction::upload, "Upload" },
};

constexpr std::pair<FileTransfer::TransferState, const char*> stateNames[] = {
    { FileTransfer::TransferState::pending, "Pending" },
    { FileTransfer::TransferState::active, "Transferring" },
    { FileTransfer::TransferState::completed, "Completed" },
    { FileTransfer::TransferState::failed, "Failed" },
};

// The array is taken by reference so that the compiler deduces its length. A value without a row
// gives a null string.
template <typename Value, size_t count>
QString nameOf(const std::pair<Value, const char*> (&names)[count], Value value)
{
    for (const auto& [each, name] : names) {
        if (each == value)
            return QString::fromLatin1(name);
    }
    return {};
}

template <typename Value, size_t count>
std::optional<Value> valueOf(const std::pair<Value, const char*> (&names)[count], const QString& raw)
{
    for (const auto& [each, name] : names) {
        if (raw == QLatin1String(name))
            return each;
    }
    return std::nullopt;
}

} // namespace

QString FileTransfer::rawValue(Direction direction)
{
    return nameOf(directionNames, direction);
}

QString FileTransfer::rawValue(TransferState state)
{
    return nameOf(stateNames, state);
}

std::optional<FileTransfer::Direction> FileTransfer::directionFromRawValue(const QString& raw)
{
    return valueOf(directionNames, raw);
}

std::optional<FileTransfer::TransferState> FileTransfer::stateFromRawValue(const QString& raw)
{
    return valueOf(stateNames, raw);
}

std::optional<QString> FileTransfer::timeRemainingText() const
{
    // The test on cps also keeps the division below from dividing by zero.
    if (cps < 1 || !totalBytes || bytesTransferred >= *totalBytes)
        return std::nullopt;
    // Rounds down: 1000 bytes left at 300 per second gives 3 seconds. 7325 seconds become "2h 2m
    // left", with the odd 5 seconds dropped.
    const qint64 seconds = (*totalBytes - bytesTransferred) / cps;
    if (seconds < 60)
        return QStringLiteral("%1s left").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1m %2s left").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1h %2m left").arg(seconds / 3600).arg((seconds / 60) % 60);
}

QString FileTransfer::sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    // Whole kilobytes are rounded down, so 1536 bytes read "1 KB" and 1048575 bytes read "1023
    // KB".
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    // asprintf formats in the C locale, so the decimal separator is a dot everywhere.
    return QString::asprintf("%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
}

} // namespace tavren
