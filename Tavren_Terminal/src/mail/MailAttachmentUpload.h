#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace tavren {

class CertificateTrust;

// Where a mail session's attachment uploads go out: a fresh network manager for every upload, so that
// uploads share no cookies, cache or connections, and the judge of the board's certificates.
struct MailUploadNetwork {
    // Makes the manager of one upload, which the session deletes when the upload ends; empty: a plain
    // manager that keeps no cookies, has no cache and follows no redirect.
    std::function<QNetworkAccessManager*()> makeManager;
    CertificateTrust* trust = nullptr; // CertificateTrust::shared() when empty
};

// A file the board took: its id for "attachmentIds", the name it was sent under and the bytes posted.
struct MailUploadedFile {
    qint64 fileId = 0;
    QString filename;
    qint64 size = 0;
    friend bool operator==(const MailUploadedFile&, const MailUploadedFile&) = default;
};

struct MailUploadError {
    enum class Kind { unreadable, badURL, network, badServerResponse };
    Kind kind = Kind::network;
    QString description;
};

using MailUploadOutcome = std::variant<MailUploadedFile, MailUploadError>;
using MailUploadCompletion = std::function<void(const MailUploadOutcome&)>;

// The upload's fixed parts.
struct MailAttachmentUpload {
    static constexpr std::chrono::milliseconds timeout { 60000 };
    // A file name as it may stand in "X-Filename": the name without control characters (CR and LF would
    // end the header).
    static QString headerFilename(const QString& filename);
    // The board's "fileId" in a reply body: a whole JSON number in an object, nothing else.
    static std::optional<qint64> fileId(const QByteArray& body);
};

} // namespace tavren
