#pragma once

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <variant>

namespace tavren {

// A file added to a draft.  A plain value; identity is `id`, so removal and upload credit match on it even
// while the list changes under a running send.
struct ComposeAttachment {
    // 25 MiB, for each file and for a whole draft; exactly this much is still accepted.
    static constexpr qint64 sizeLimit = 25 * 1024 * 1024;

    QUuid id;
    QString filename;
    qint64 fileSize = 0;
    QString mimeType;
    std::optional<qint64> fileEntryId; // the board's id once the upload succeeded
    bool isUploading = false;
    std::optional<QString> localPath;

    // The chip's symbol name for a MIME type (case-sensitive tests; "tar" has no rule of its own here).
    static QString symbolName(const QString& mimeType);
    QString symbolName() const { return symbolName(mimeType); }
    // "512 B", "1 KB", "1.0 MB": the one size text of mail, also the message row's.
    static QString sizeText(qint64 bytes);
    QString sizeText() const { return sizeText(fileSize); }

    // Why a file of `size` bytes named `filename` may not join a draft holding `existing`, if it may not.
    static std::optional<QString> limitError(
        const QString& filename, qint64 size, const QList<ComposeAttachment>& existing);
    static qint64 totalSize(const QList<ComposeAttachment>& attachments);

    // The file at `path` as a new attachment: a regular file only (a folder has a size on Linux, but no
    // bytes to send).  Nothing, with no sentence, when it is not one or cannot be looked at; a sentence when
    // a limit refuses it.
    struct Refusal {
        std::optional<QString> message;
    };
    static std::variant<ComposeAttachment, Refusal> fromFile(
        const QString& path, const QList<ComposeAttachment>& existing);

    friend bool operator==(const ComposeAttachment&, const ComposeAttachment&) = default;
};

} // namespace tavren
