#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tavren {

// One file transfer in a session's transfer list: an HTTP download or upload that a board asked for, or one
// file of a ZMODEM transfer.  A plain record; the manager changes records in place in its list.
struct FileTransfer {
    enum class Direction { download, upload };
    enum class TransferState { pending, active, completed, failed };

    QUuid id;
    Direction direction = Direction::download;
    QString filename;
    QUrl url; // every ZMODEM record carries zmodemURL()
    QDateTime startedAt;
    std::optional<qint64> totalBytes;
    qint64 bytesTransferred = 0;
    TransferState state = TransferState::pending;
    std::optional<QUrl> savedURL; // the saved file of a finished download
    qint64 cps = 0; // bytes per second, 0 when unknown
    bool isZmodem = false;
    std::optional<QString> failureReason; // a complete sentence

    static QUrl zmodemURL() { return QUrl(QStringLiteral("zmodem://transfer")); }

    // "Download", "Upload"; "Pending", "Transferring", "Completed", "Failed" (also the rows' status words).
    static QString rawValue(Direction direction);
    static QString rawValue(TransferState state);
    // The exact raw value, letter case included; nothing for any other text.
    static std::optional<Direction> directionFromRawValue(const QString& raw);
    static std::optional<TransferState> stateFromRawValue(const QString& raw);

    bool isRunning() const { return state == TransferState::pending || state == TransferState::active; }
    bool isFinished() const { return !isRunning(); }

    // "42s left", "3m 5s left", "2h 2m left"; nothing without a rate, a size or bytes left.
    std::optional<QString> timeRemainingText() const;

    // "n B" up to 1023 (negative counts too), whole "KB" below 1 MiB, then "%.1f MB" with a dot in every
    // locale.
    static QString sizeText(qint64 bytes);

    friend bool operator==(const FileTransfer&, const FileTransfer&) = default;
};

} // namespace tavren
