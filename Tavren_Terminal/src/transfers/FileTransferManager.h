#pragma once

#include "transfers/BoardAddressCheck.h"
#include "transfers/BoardTrustDelegate.h"
#include "transfers/FileTransfer.h"
#include "transfers/FileTransferList.h"
#include "transfers/TransferClock.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class QTemporaryFile;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace tavren {

class CertificateTrust;
class FileChooser;

// The file transfers of one session and the list of them that the transfer list shows: the board's
// "download" and "upload" commands over HTTP(S), chat attachment uploads, the DELETE that tells a board an
// offered upload won't come, and the hooks through which the ZMODEM session keeps its own records.
//
// All HTTP goes through one QNetworkAccessManager whose TLS replies are judged by a BoardTrustDelegate, and
// every URL a board sends passes `resolveURL` first: only http and https, and loopback hosts become the
// board's host.  No request or redirect goes out before a BoardAddressCheck has looked at the addresses
// its host resolves to.  Bodies stream between the network and disk; a file is never held in memory whole.
// Confined to the main thread; every signal is emitted there.
class FileTransferManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasActiveTransfers READ hasActiveTransfers NOTIFY hasActiveTransfersChanged)
    Q_PROPERTY(bool showTransfers READ showTransfers WRITE setShowTransfers NOTIFY showTransfersChanged)
    Q_PROPERTY(bool isUploadInProgress READ isUploadInProgress NOTIFY isUploadInProgressChanged)

public:
    static constexpr int requestTimeoutMs = 60'000;
    // Upload progress reaches the records at most this often; the last count always does.
    static constexpr double progressInterval = 0.25;
    // Received body bytes Qt may hold before we have written them to disk.
    static constexpr qint64 readBufferSize = 1024 * 1024;

    explicit FileTransferManager(QObject* parent = nullptr);
    ~FileTransferManager() override;

    // Seams for the owner and for tests: the judge of certificates (CertificateTrust::shared() when unset),
    // the window's file chooser, the clock, the look-up of host addresses (QHostInfo when unset), and what
    // shows a saved file (the desktop's file manager when unset).
    void setCertificateTrust(CertificateTrust* trust) { trust_ = trust; }
    void setFileChooser(FileChooser* chooser) { chooser_ = chooser; }
    FileChooser* fileChooser() const { return chooser_; }
    void setClock(TransferClock clock) { clock_ = std::move(clock); }
    void setHostLookup(BoardAddressCheck::Lookup lookup) { hostLookup_ = std::move(lookup); }
    std::function<void(const QString& path)> onRevealFile;

    // The host of the board connection; set by the owner right after creating the manager.
    const QString& connectedHost() const { return connectedHost_; }
    void setConnectedHost(const QString& host) { connectedHost_ = host; }

    const QList<FileTransfer>& transfers() const { return list_->records(); }
    FileTransferList* model() const { return list_; }

    bool hasActiveTransfers() const { return hasActiveTransfers_; }
    bool showTransfers() const { return showTransfers_; }
    void setShowTransfers(bool show);
    bool isUploadInProgress() const { return isUploadInProgress_; }
    const std::optional<QUrl>& currentUploadURL() const { return currentUploadURL_; }

    // Board commands from the terminal stream.
    void handleCommand(const QString& command, const QString& payload);
    // A board-supplied URL made safe to fetch: nothing when it isn't an http or https URL with a host, or
    // when its host is a loopback name or address and there is no connected host to put in its place.
    std::optional<QUrl> resolveURL(const QString& text) const;
    // The same for a board connected at `boardHost`, for those who hold no manager.
    static std::optional<QUrl> resolveBoardURL(const QString& text, const QString& boardHost);

    void startDownload(const QJsonObject& json);
    void startDownload(const QUrl& url, const QString& filename, std::optional<qint64> size);
    // Moves a finished download into the download folder under a free name; the new path, or nothing with
    // the system's text in `error`.
    static std::optional<QString> saveToDownloads(
        const QString& localPath, const QString& filename, QString* error = nullptr);
    static QString downloadsDirectory();

    void startUpload(const QJsonObject& json);
    void uploadFile(const QString& path, const QUrl& uploadURL, const QString& description = {});
    void cancelUpload();
    void uploadChatAttachment(const QString& path, const QUrl& uploadURL);

    static QString mimeType(const QString& path);

    // The ZMODEM session's hooks.  Records are found by id; a record cleared meanwhile is skipped.
    void insertZmodemTransfer(const FileTransfer& record);
    void updateProgress(const QUuid& id, qint64 bytes, qint64 cps);
    void completeTransfer(const QUuid& id, const std::optional<QString>& savedPath);
    void failTransfer(const QUuid& id, const std::optional<QString>& reason);

    void refreshActivity();
    void clearFinished();

    // Created on first use and kept for the manager's life.
    QNetworkAccessManager* session();
    BoardTrustDelegate trustDelegate() const;
    // A reply of `session()` put under the board's certificate judge, its redirects checked as a board URL's.
    QNetworkReply* watched(QNetworkReply* reply);
    BoardAddressCheck addressCheck() const;

    // "Couldn't save to Downloads. …" and "Couldn't read the file. …", worded for Linux.
    static QString saveFailureText(const QString& folder);
    static QString readFailureText();
    // A URL as the log shows it: without user name, password, query or fragment (upload URLs carry tokens).
    static QString loggable(const QUrl& url);

signals:
    void hasActiveTransfersChanged(bool hasActiveTransfers);
    void showTransfersChanged(bool showTransfers);
    void isUploadInProgressChanged(bool isUploadInProgress);

private:
    enum class UploadKind { board, chat };

    QNetworkRequest request(const QUrl& url) const;
    // Runs `send` once the address check lets `url` go out, else `refused` with the sentence for the user;
    // neither when the manager is gone by then.
    void whenAllowed(
        const QUrl& url, std::function<void()> send, std::function<void(const QString& reason)> refused);
    void checkRedirect(QNetworkReply* reply, const QUrl& target);
    QUuid addRecord(FileTransfer::Direction direction, const QString& filename, const QUrl& url,
        std::optional<qint64> totalBytes);
    void setState(const QUuid& id, FileTransfer::TransferState state);
    // Fails the record of a reply that ended with a transport error, with the reason a refusal left.
    void markFailed(const QUuid& id, const QNetworkReply* reply);
    void reveal(const QString& path);
    void setUploadInProgress(bool inProgress);

    void fetch(const QUuid& id, const QUrl& url, const QString& filename);
    void finishDownload(QNetworkReply* reply, const QUuid& id, const QString& filename,
        const std::shared_ptr<QTemporaryFile>& file, bool writeFailed);
    // Posts the open file, which becomes the reply's child.
    QNetworkReply* postFile(const QUuid& id, const QString& path, QFile* file, const QUrl& url);
    void refuseUpload(const QUuid& id, UploadKind kind, const QString& reason);
    void finishUpload(
        QNetworkReply* reply, const QUuid& id, UploadKind kind, const QString& filename, qint64 size);
    // Tells the board that the upload it offered won't come.
    void declineUpload(const QUrl& uploadURL);
    void sendDelete(const QUrl& url);

    FileTransferList* list_;
    bool hasActiveTransfers_ = false;
    bool showTransfers_ = false;
    bool isUploadInProgress_ = false;
    QPointer<QNetworkReply> uploadTask_;
    // Set while the board upload in progress waits for its address check; cancelling sets what it points to.
    std::shared_ptr<bool> uploadAwaitingCheck_;
    std::optional<QUrl> currentUploadURL_;
    QNetworkAccessManager* session_ = nullptr;
    QString connectedHost_;
    CertificateTrust* trust_ = nullptr;
    FileChooser* chooser_ = nullptr;
    TransferClock clock_ = TransferClock::system();
    BoardAddressCheck::Lookup hostLookup_;
};

} // namespace tavren
