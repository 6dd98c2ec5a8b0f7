/*
 * Runs HTTP downloads and uploads and keeps a record of each in the list. A request's address is
 * checked first; then it goes out through one shared session, is watched for trust and redirects,
 * and its finished handler writes the outcome to the record by id. Board uploads also share the
 * current URL, the running reply and a cancel flag for a check still under way, all of which
 * cancelUpload takes over. ZMODEM transfers bring their own records and report through the last
 * few methods. A change of state in the list is followed by refreshActivity, which keeps the
 * activity flag true to it.
 */
#include "transfers/FileTransferManager.h"

#include "connections/CertificateTrust.h"
#include "transfers/DownloadFolder.h"
#include "transfers/FileChooser.h"
#include "transfers/FileViewer.h"

#include "TavrenANSI/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryFile>

#include <cmath>

namespace tavren {

namespace {

const char* const uploadChooserTitle = "Choose a file to upload";

// The location is a default argument so that it is taken at the place of the call, not here.
void log(const QString& message, SourceLocation where = SourceLocation::current())
{
    Log::debug([&] { return "[FileTransferManager] " + message.toStdString(); }, where);
}

// Where a refused check or redirect leaves its sentence on the reply it aborted.
const char* const refusalProperty = "tavrenRefusal";

// QUrl gives schemes in lower case, so plain comparison is enough.
bool isWebScheme(const QString& scheme)
{
    return scheme == u"http" || scheme == u"https";
}

// JSON numbers arrive as doubles. 1024 is accepted, while 10.5 and the string "1024" give nothing.
// The limit of 9.0e15 lies just below 2 to the power 53, up to which a double holds every whole
// number exactly, so the cast loses nothing.
std::optional<qint64> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number || std::fabs(number) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// Gives -1 when no HTTP status came in, for instance because the connection failed before a
// response.
int httpStatus(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? status.toInt() : -1;
}

// An error of the connection itself (refused certificate, reset, time-out, cancel), as against an HTTP
// status other than 2xx, which Qt reports as an error too.
bool isTransportError(const QNetworkReply* reply)
{
    const QNetworkReply::NetworkError error = reply->error();
    if (error == QNetworkReply::NoError)
        return false;
    const int status = httpStatus(reply);
    // An error alongside status 200 means that the body broke off. With other statuses the error
    // code decides: Qt numbers its network-layer errors below the proxy ones and its content
    // errors above, so a 404 reported as ContentNotFoundError is no transport error, but a
    // cancelled request is.
    return status < 0 || status == 200 || error < QNetworkReply::ProxyConnectionRefusedError;
}

// Qt's error texts can quote the whole URL; the log gets it without its query.
QString errorText(const QNetworkReply* reply)
{
    QString text = reply->errorString();
    const QString loggable = FileTransferManager::loggable(reply->url());
    // The error text may hold the URL in readable or in encoded form, so both spellings are
    // replaced.
    for (const QUrl::ComponentFormattingOptions format : { QUrl::PrettyDecoded, QUrl::FullyEncoded })
        text.replace(reply->url().toString(format), loggable);
    return text;
}

// A header value cannot carry line breaks or other control characters.
QByteArray headerValue(const QString& text)
{
    QString clean = text;
    // A line break left in a file name would end the header line early. Other characters stay and
    // go out as UTF-8.
    clean.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return clean.toUtf8();
}

} // namespace

FileTransferManager::FileTransferManager(QObject* parent)
    : QObject(parent)
    , list_(new FileTransferList(this))
{
}

FileTransferManager::~FileTransferManager() = default;

// Names just the last part of the path: a folder "/srv/files/in" appears in the sentence as "in".
QString FileTransferManager::saveFailureText(const QString& folder)
{
    return QStringLiteral("Couldn't save to %1. Check that the folder exists and that you can write to it.")
        .arg(QFileInfo(folder).fileName());
}

QString FileTransferManager::readFailureText()
{
    return QStringLiteral("Couldn't read the file. Check that the folder exists and that you can read it.");
}

// Keeps scheme, host, port and path. User info, query and fragment are dropped because they can
// hold passwords or tokens.
QString FileTransferManager::loggable(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString();
}

void FileTransferManager::setShowTransfers(bool show)
{
    if (showTransfers_ == show)
        return;
    // The member is set before the signal, so that a slot that reads it back sees the new value.
    showTransfers_ = show;
    emit showTransfersChanged(show);
}

void FileTransferManager::setUploadInProgress(bool inProgress)
{
    if (isUploadInProgress_ == inProgress)
        return;
    isUploadInProgress_ = inProgress;
    emit isUploadInProgressChanged(inProgress);
}

// Asks the list afresh instead of counting starts and ends, so extra calls do no harm and a missed
// one is made good by the next. The signal goes out just when the answer changes.
void FileTransferManager::refreshActivity()
{
    const bool active = list_->hasRunning();
    if (active == hasActiveTransfers_)
        return;
    hasActiveTransfers_ = active;
    emit hasActiveTransfersChanged(active);
}

void FileTransferManager::clearFinished()
{
    list_->removeFinished();
    refreshActivity();
}

// --- URLs and requests ---------------------------------------------------------------------------------

std::optional<QUrl> FileTransferManager::resolveURL(const QString& text) const
{
    return resolveBoardURL(text, connectedHost_);
}

std::optional<QUrl> FileTransferManager::resolveBoardURL(const QString& text, const QString& boardHost)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !isWebScheme(url.scheme()) || url.host().isEmpty())
        return std::nullopt;
    // From the board's side a loopback name means the board's own machine, but here it would mean
    // the user's. The host is therefore replaced with the connected one, while port, path and
    // query stay as sent.
    if (BoardAddressCheck::isLoopbackName(url.host())) {
        const QString board = BoardTrustDelegate::normalizedHost(boardHost);
        // Without a connected host there is nothing to put in the loopback name's place, so the
        // URL is refused.
        if (board.isEmpty())
            return std::nullopt;
        url.setHost(board);
        if (!url.isValid())
            return std::nullopt;
    }
    return url;
}

// Built anew for each use, so that it works with the host and trust settings of that moment.
BoardTrustDelegate FileTransferManager::trustDelegate() const
{
    return BoardTrustDelegate(connectedHost_, trust_);
}

BoardAddressCheck FileTransferManager::addressCheck() const
{
    return BoardAddressCheck(connectedHost_, hostLookup_);
}

// Runs one of the two callbacks once the verdict is in. Callers finish setting up the record and
// their flags beforehand, because the callbacks rely on them and nothing after this call may
// assume that a request has been sent.
void FileTransferManager::whenAllowed(
    const QUrl& url, std::function<void()> send, std::function<void(const QString& reason)> refused)
{
    addressCheck().check(url, this,
        [host = url.host(), send = std::move(send), refused = std::move(refused)](
            BoardAddressCheck::Verdict verdict) {
            if (verdict == BoardAddressCheck::Verdict::allowed)
                send();
            else
                refused(BoardAddressCheck::refusalText(verdict, host));
        });
}

// Created at the first request and owned by the manager. Under this redirect policy a reply waits
// at each redirect until redirectAllowed is emitted, which is what lets checkRedirect decide
// before anything goes to the new address.
QNetworkAccessManager* FileTransferManager::session()
{
    if (!session_) {
        session_ = new QNetworkAccessManager(this);
        session_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return session_;
}

QNetworkRequest FileTransferManager::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    // This limit counts time without any data moving, not the whole duration, so a long transfer
    // that keeps flowing isn't cut off.
    request.setTransferTimeout(requestTimeoutMs);
    BoardTrustDelegate::prepare(request);
    return request;
}

// Each new reply has to pass through here before control returns to the event loop. Without the
// redirect handler, a redirected reply would wait for an approval that nobody gives.
QNetworkReply* FileTransferManager::watched(QNetworkReply* reply)
{
    trustDelegate().watch(reply);
    connect(reply, &QNetworkReply::redirected, this,
        [this, reply](const QUrl& target) { checkRedirect(reply, target); });
    return reply;
}

void FileTransferManager::checkRedirect(QNetworkReply* reply, const QUrl& target)
{
    const auto refuse = [reply, target](const std::optional<QString>& reason) {
        log(QStringLiteral("Redirect refused: ") + loggable(target));
        // The reason must be stored before the abort, because abort emits finished at once and
        // markFailed reads the property from within that handler.
        if (reason)
            reply->setProperty(refusalProperty, *reason);
        reply->abort();
    };
    // Moving from http to https is accepted, the reverse is not, since it would give up the
    // encryption. These refusals carry no sentence of their own, so markFailed looks for one in
    // the trust settings.
    if (!isWebScheme(target.scheme()) || target.host().isEmpty()
        || (reply->url().scheme() == u"https" && target.scheme() == u"http")) {
        refuse(std::nullopt);
        return;
    }
    // A redirect can't be sent elsewhere than where it points, so one that would need rewriting is refused.
    if (BoardAddressCheck::isLoopbackName(target.host())
        && !BoardTrustDelegate::isSameHost(target.host(), connectedHost_)) {
        refuse(BoardAddressCheck::redirectRefusalText(BoardAddressCheck::Verdict::leadsHere, target.host()));
        return;
    }
    // The reply waits meanwhile; its context ends the wait with it.
    addressCheck().check(target, reply, [reply, target, refuse](BoardAddressCheck::Verdict verdict) {
        // Cancelled meanwhile: a redirect allowed now would start the request again.
        if (reply->isFinished())
            return;
        if (verdict == BoardAddressCheck::Verdict::allowed)
            emit reply->redirectAllowed();
        else
            refuse(BoardAddressCheck::redirectRefusalText(verdict, target.host()));
    });
}

// --- Records ---------------------------------------------------------------------------------------------

QUuid FileTransferManager::addRecord(FileTransfer::Direction direction, const QString& filename,
    const QUrl& url, std::optional<qint64> totalBytes)
{
    // The member defaults make the new record pending, with no bytes moved. Callers get the id
    // rather than a row or pointer, as later insertions and removals can shift both.
    FileTransfer record;
    record.id = QUuid::createUuid();
    record.direction = direction;
    record.filename = filename;
    record.url = url;
    record.startedAt = QDateTime::currentDateTime();
    record.totalBytes = totalBytes;
    list_->append(record);
    return record.id;
}

// Does nothing when the id isn't in the list, and leaves the activity flag to the caller's
// refreshActivity.
void FileTransferManager::setState(const QUuid& id, FileTransfer::TransferState state)
{
    list_->update(id, [&](FileTransfer& record) { record.state = state; });
}

void FileTransferManager::markFailed(const QUuid& id, const QNetworkReply* reply)
{
    const QVariant refused = reply->property(refusalProperty);
    const QString host = reply->url().host();
    // The sentence left by a refused redirect comes first, then whatever the trust settings say
    // about the host. With neither, the record has no reason, and one set earlier is cleared.
    const std::optional<QString> refusal = refused.isValid() ? std::optional<QString>(refused.toString())
        : host.isEmpty()                                     ? std::nullopt
                                                             : trustDelegate().trust().refusal(host);
    list_->update(id, [&](FileTransfer& record) {
        record.state = FileTransfer::TransferState::failed;
        record.failureReason = refusal;
    });
}

// A handler set from outside replaces the file viewer; it isn't called in addition.
void FileTransferManager::reveal(const QString& path)
{
    if (onRevealFile)
        onRevealFile(path);
    else
        FileViewer::showItem(path);
}

// --- Board commands -------------------------------------------------------------------------------------

void FileTransferManager::handleCommand(const QString& command, const QString& payload)
{
    // Just the length of the payload is logged, since the URLs inside can carry queries that
    // loggable would strip.
    log(QStringLiteral("OSC command: %1, payload length: %2").arg(command).arg(payload.size()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    // Valid JSON is not enough: an array at the top level is turned away too, as both handlers
    // look up named members.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        log(QStringLiteral("Failed to parse payload as JSON"));
        return;
    }
    if (command == u"download")
        startDownload(document.object());
    else if (command == u"upload")
        startUpload(document.object());
    else
        log(QStringLiteral("Unknown command: ") + command);
}

// --- Downloads -------------------------------------------------------------------------------------------

QString FileTransferManager::downloadsDirectory()
{
    return DownloadFolder::path();
}

std::optional<QString> FileTransferManager::saveToDownloads(
    const QString& localPath, const QString& filename, QString* error)
{
    const QString folder = downloadsDirectory();
    log(QStringLiteral("Save directory: ") + folder);
    // The name can come straight from the board, so it is cleaned before it becomes part of a
    // path, and the cleaned form is what gets tested and used.
    const QString name = DownloadFolder::sanitizedName(filename);
    if (!DownloadFolder::isUsable(name)) {
        if (error)
            *error = QStringLiteral("No usable file name in \"%1\"").arg(name);
        return std::nullopt;
    }
    DownloadFolder::Error moveError;
    std::optional<QString> saved = DownloadFolder::moveInto(localPath, folder, name, &moveError);
    if (!saved && error)
        *error = moveError.message;
    return saved;
}

// Packs its arguments into the same JSON a board would send, so both ways in share one set of
// checks. The fully encoded URL survives the strict parsing in resolveBoardURL, and a size up to
// 9.0e15 comes back unchanged from its double.
void FileTransferManager::startDownload(const QUrl& url, const QString& filename, std::optional<qint64> size)
{
    QJsonObject json { { QStringLiteral("url"), url.toString(QUrl::FullyEncoded) },
        { QStringLiteral("filename"), filename } };
    if (size)
        json.insert(QStringLiteral("size"), static_cast<double>(*size));
    startDownload(json);
}

void FileTransferManager::startDownload(const QJsonObject& json)
{
    const QJsonValue urlValue = json.value(QStringLiteral("url"));
    const std::optional<QUrl> url = urlValue.isString() ? resolveURL(urlValue.toString()) : std::nullopt;
    if (!url) {
        log(QStringLiteral("Missing or invalid URL in download JSON"));
        return;
    }
    const QJsonValue filenameValue = json.value(QStringLiteral("filename"));
    // When the name is missing or isn't a string, the last part of the URL's path stands in. The
    // record gets a form meant for display, while the name itself travels on to saveToDownloads.
    const QString filename = filenameValue.isString() ? filenameValue.toString() : url->fileName();
    const std::optional<qint64> size = integerValue(json.value(QStringLiteral("size")));
    log(QStringLiteral("Starting download: %1 from %2").arg(filename, loggable(*url)));

    const QUuid id
        = addRecord(FileTransfer::Direction::download, DownloadFolder::shownName(filename), *url, size);
    refreshActivity();
    // The row counts as transferring from here on, even while the address is still being checked.
    setState(id, FileTransfer::TransferState::active);
    refreshActivity();
    whenAllowed(
        *url, [this, id, url = *url, filename] { fetch(id, url, filename); },
        [this, id](const QString& reason) {
            log(QStringLiteral("Download error: ") + reason);
            failTransfer(id, reason);
        });
}

// Called once the address has been allowed. The body goes to a temporary file first, so the
// download folder sees nothing of a transfer that fails halfway. Both handlers below share the
// file and the failure flag, which is why these are shared pointers.
void FileTransferManager::fetch(const QUuid& id, const QUrl& url, const QString& filename)
{
    auto file = std::make_shared<QTemporaryFile>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("tavren-download-XXXXXX")));
    if (!file->open()) {
        log(QStringLiteral("Save failed: ") + file->errorString());
        failTransfer(id, saveFailureText(downloadsDirectory()));
        return;
    }
    QNetworkReply* reply = watched(session()->get(request(url)));
    // Limits how much Qt holds in memory. When the buffer is full, reading from the network pauses
    // until the handler below has emptied it.
    reply->setReadBufferSize(readBufferSize);

    auto writeFailed = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::readyRead, this, [reply, file, writeFailed] {
        while (!*writeFailed && reply->bytesAvailable() > 0) {
            // Takes at most 256 KiB at a time: with 600 KiB waiting, the loop reads 256, 256 and
            // then 88.
            const QByteArray chunk = reply->read(256 * 1024);
            if (file->write(chunk) != chunk.size()) {
                *writeFailed = true;
                // The flag is set before the abort because finished fires from inside it, and the
                // handler there must already see a failed write.
                reply->abort();
            }
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, id, filename, file, writeFailed] {
        finishDownload(reply, id, filename, file, *writeFailed);
        // Now, not when the reply and its handlers are gone: a failed download leaves nothing behind.
        if (file->autoRemove())
            file->remove();
        // Deleted later, not now, because the reply is still in the middle of emitting this
        // signal.
        reply->deleteLater();
    });
}

// The order of the tests matters. A failed write aborts the reply, which then looks like a broken
// connection, so disk errors are reported first; then come connection errors, then the status, and
// last the move into the folder.
void FileTransferManager::finishDownload(QNetworkReply* reply, const QUuid& id, const QString& filename,
    const std::shared_ptr<QTemporaryFile>& file, bool writeFailed)
{
    // The temporary file is removed with `file` on every way out but a successful move.
    if (!writeFailed && reply->bytesAvailable() > 0) {
        // Picks up bytes that arrived after the last readyRead, without which the file would lack
        // its end.
        const QByteArray rest = reply->readAll();
        writeFailed = file->write(rest) != rest.size();
    }
    // Buffered bytes must reach the file before it is moved by name. A full disk may show up only
    // at this point.
    writeFailed = writeFailed || !file->flush();
    if (writeFailed) {
        log(QStringLiteral("Save failed: ") + file->errorString());
        failTransfer(id, saveFailureText(downloadsDirectory()));
        return;
    }
    if (isTransportError(reply)) {
        log(QStringLiteral("Download error: ") + errorText(reply));
        markFailed(id, reply);
        refreshActivity();
        return;
    }
    const int status = httpStatus(reply);
    log(QStringLiteral("HTTP status: %1, localURL: %2")
            .arg(status)
            .arg(QUrl::fromLocalFile(file->fileName()).toString()));
    if (status != 200) {
        log(QStringLiteral("Download failed with HTTP %1").arg(status));
        failTransfer(id, std::nullopt);
        return;
    }
    // A missing header reads as 0 and leaves the size from the command in place. A length from the
    // server replaces it.
    const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (length > 0) {
        list_->update(id, [&](FileTransfer& record) { record.totalBytes = length; });
        refreshActivity();
    }
    QString error;
    const std::optional<QString> saved = saveToDownloads(file->fileName(), filename, &error);
    if (!saved) {
        log(QStringLiteral("Save failed: ") + error);
        failTransfer(id, saveFailureText(downloadsDirectory()));
        return;
    }
    // The finished file now belongs to the download folder. Turning automatic removal off also
    // tells the caller's clean-up to leave it alone.
    file->setAutoRemove(false);
    file->close();
    log(QStringLiteral("Download saved to: ") + *saved);
    list_->update(id, [&](FileTransfer& record) {
        if (record.totalBytes)
            record.bytesTransferred = *record.totalBytes;
        record.state = FileTransfer::TransferState::completed;
        record.savedURL = QUrl::fromLocalFile(*saved);
    });
    refreshActivity();
    // Comes last, so that the record is complete before anything outside reacts to the file.
    reveal(*saved);
}

// --- Uploads ---------------------------------------------------------------------------------------------

QString FileTransferManager::mimeType(const QString& path)
{
    // Only the extension counts: names like "README" or "Makefile" have types of their own in the
    // database, but name no type by an extension.
    const QString extension = QFileInfo(path).suffix();
    if (extension.isEmpty())
        return QStringLiteral("application/octet-stream");
    // The made-up name carries just the extension, so neither the real name nor the file's content
    // plays a part. "a.tar.gz" is looked up as "file.gz", because suffix gives the last part.
    const QMimeType type
        = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault() || type.name().isEmpty())
        return QStringLiteral("application/octet-stream");
    return type.name();
}

void FileTransferManager::startUpload(const QJsonObject& json)
{
    const QJsonValue urlValue = json.value(QStringLiteral("url"));
    const std::optional<QUrl> url = urlValue.isString() ? resolveURL(urlValue.toString()) : std::nullopt;
    if (!url)
        return;
    // Without a chooser the upload is declined just as when the user picks nothing, so the board
    // still gets an answer.
    if (!chooser_) {
        declineUpload(*url);
        return;
    }
    // The chooser may answer after the manager is gone; the guarded pointer turns null then, and
    // the answer is dropped.
    QPointer<FileTransferManager> self(this);
    chooser_->chooseFile(
        QString::fromUtf8(uploadChooserTitle), [self, url = *url](std::optional<QString> path) {
            if (!self)
                return;
            if (path && !path->isEmpty())
                self->uploadFile(*path, url);
            else
                self->declineUpload(url);
        });
}

// The URL is stored first because cancelUpload takes the address for its DELETE request from
// there.
void FileTransferManager::declineUpload(const QUrl& uploadURL)
{
    currentUploadURL_ = uploadURL;
    cancelUpload();
}

void FileTransferManager::uploadFile(
    const QString& path, const QUrl& uploadURL, const QString& /*description*/)
{
    const QString filename = QFileInfo(path).fileName();
    auto file = std::make_unique<QFile>(path, this);
    // A file that can't be read still gets a row, already failed and with its reason, and the
    // board is told that nothing will come.
    if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly)) {
        const QUuid id = addRecord(FileTransfer::Direction::upload, filename, uploadURL, std::nullopt);
        list_->update(id, [](FileTransfer& record) {
            record.state = FileTransfer::TransferState::failed;
            record.failureReason = readFailureText();
        });
        refreshActivity();
        setShowTransfers(true);
        declineUpload(uploadURL);
        return;
    }
    const qint64 size = file->size();
    const QUuid id = addRecord(FileTransfer::Direction::upload, filename, uploadURL, size);
    refreshActivity();
    setShowTransfers(true);
    setState(id, FileTransfer::TransferState::active);
    refreshActivity();
    setUploadInProgress(true);
    currentUploadURL_ = uploadURL;

    // The callbacks and uploadAwaitingCheck_ share this flag. While the check runs there is no
    // reply to abort, so cancelUpload sets the flag instead, and the callbacks look at it when the
    // verdict comes.
    auto cancelled = std::make_shared<bool>(false);
    uploadAwaitingCheck_ = cancelled;
    // The manager is the file's parent until postFile hands it to the reply. The guarded pointer
    // turns null should the file be destroyed before that.
    QPointer<QFile> body(file.release());
    whenAllowed(
        uploadURL,
        [this, body, cancelled, id, path, uploadURL, filename, size] {
            // Comparing the pointers makes sure that this upload clears its own flag and not that
            // of one started since.
            if (uploadAwaitingCheck_ == cancelled)
                uploadAwaitingCheck_.reset();
            // Cancelled during the check: nothing is posted, and just the record is left to
            // settle, as cancelUpload has already dealt with the shared state. Deleting a null
            // pointer is harmless.
            if (*cancelled || !body) {
                delete body.data();
                setState(id, FileTransfer::TransferState::failed);
                refreshActivity();
                return;
            }
            QNetworkReply* reply = postFile(id, path, body, uploadURL);
            // From here on cancelUpload stops the upload through this reply, no longer through the
            // flag.
            uploadTask_ = reply;
            connect(reply, &QNetworkReply::finished, this, [this, reply, id, filename, size] {
                finishUpload(reply, id, UploadKind::board, filename, size);
                reply->deleteLater();
            });
        },
        [this, body, cancelled, id](const QString& reason) {
            delete body.data();
            if (uploadAwaitingCheck_ == cancelled)
                uploadAwaitingCheck_.reset();
            if (*cancelled) {
                setState(id, FileTransfer::TransferState::failed);
                refreshActivity();
                return;
            }
            log(QStringLiteral("Upload error: ") + reason);
            refuseUpload(id, UploadKind::board, reason);
        });
}

void FileTransferManager::refuseUpload(const QUuid& id, UploadKind kind, const QString& reason)
{
    failTransfer(id, reason);
    // The shared state is cleared just for a board upload, and then only if no other one is
    // running or awaiting its check. A refused chat attachment leaves it alone.
    if (kind == UploadKind::board && !uploadTask_ && !uploadAwaitingCheck_) {
        setUploadInProgress(false);
        currentUploadURL_.reset();
    }
}

// Works like uploadFile but stays out of the board upload's shared state, so cancelUpload doesn't
// reach it. A file that can't be read is logged and gets no row.
void FileTransferManager::uploadChatAttachment(const QString& path, const QUrl& uploadURL)
{
    const QString filename = QFileInfo(path).fileName();
    auto file = std::make_unique<QFile>(path, this);
    if (QFileInfo(path).isDir() || !file->open(QIODevice::ReadOnly)) {
        log(QStringLiteral("Failed to read file: ") + filename);
        return;
    }
    const qint64 size = file->size();
    const QUuid id = addRecord(FileTransfer::Direction::upload, filename, uploadURL, size);
    refreshActivity();
    setShowTransfers(true);
    setState(id, FileTransfer::TransferState::active);
    refreshActivity();
    QPointer<QFile> body(file.release());
    whenAllowed(
        uploadURL,
        [this, body, id, path, uploadURL, filename, size] {
            if (!body) {
                setState(id, FileTransfer::TransferState::failed);
                refreshActivity();
                return;
            }
            QNetworkReply* reply = postFile(id, path, body, uploadURL);
            connect(reply, &QNetworkReply::finished, this, [this, reply, id, filename, size] {
                finishUpload(reply, id, UploadKind::chat, filename, size);
                reply->deleteLater();
            });
        },
        [this, body, id](const QString& reason) {
            delete body.data();
            log(QStringLiteral("Chat upload error: ") + reason);
            refuseUpload(id, UploadKind::chat, reason);
        });
}

// Takes over the open file, which must stay open until the reply is done with it.
QNetworkReply* FileTransferManager::postFile(
    const QUuid& id, const QString& path, QFile* file, const QUrl& url)
{
    const qint64 size = file->size();
    QNetworkRequest post = request(url);
    post.setHeader(QNetworkRequest::ContentTypeHeader, mimeType(path));
    post.setHeader(QNetworkRequest::ContentLengthHeader, size);
    post.setRawHeader("X-Filename", headerValue(QFileInfo(path).fileName()));
    // The body is read from the open file as it goes out, never held in memory whole.
    QNetworkReply* reply = watched(session()->post(post, file));
    // Tied to the reply, the file lives as long as the body may be read and is deleted along with
    // it.
    file->setParent(reply);

    auto lastUpdate = std::make_shared<std::optional<double>>();
    connect(reply, &QNetworkReply::uploadProgress, this, [this, id, size, lastUpdate](qint64 sent, qint64) {
        const double now = clock_.now();
        // Lets through the first report, the last one and those at least progressInterval apart,
        // so a fast upload doesn't redraw the row for every block. The time sits in a shared
        // pointer because it must outlast each call.
        if (sent != size && *lastUpdate && now - **lastUpdate < progressInterval)
            return;
        *lastUpdate = now;
        list_->update(id, [&](FileTransfer& record) { record.bytesTransferred = sent; });
        refreshActivity();
    });
    return reply;
}

// Serves both kinds of upload. Status 200 alone counts as success, and the byte count is then set
// to the full size, whatever the last progress report said.
void FileTransferManager::finishUpload(
    QNetworkReply* reply, const QUuid& id, UploadKind kind, const QString& filename, qint64 size)
{
    const bool transport = isTransportError(reply);
    const int status = httpStatus(reply);
    if (transport) {
        log((kind == UploadKind::board ? QStringLiteral("Upload error: ")
                                       : QStringLiteral("Chat upload error: "))
            + errorText(reply));
        markFailed(id, reply);
    } else if (status == 200) {
        list_->update(id, [&](FileTransfer& record) {
            record.bytesTransferred = size;
            record.state = FileTransfer::TransferState::completed;
        });
    } else {
        setState(id, FileTransfer::TransferState::failed);
    }
    if (kind == UploadKind::chat && !transport) {
        log(QStringLiteral("Chat upload response: HTTP %1").arg(status));
        log(status == 200 ? QStringLiteral("Chat upload succeeded: ") + filename
                          : QStringLiteral("Chat upload failed with HTTP %1").arg(status));
    }
    refreshActivity();
    // A reply that has been replaced by a newer board upload must not end that one's progress. The
    // state is cleared if this reply is the current one, or if none is running or waiting.
    if (kind == UploadKind::board && !uploadAwaitingCheck_ && (!uploadTask_ || uploadTask_ == reply)) {
        setUploadInProgress(false);
        uploadTask_ = nullptr;
        currentUploadURL_.reset();
    }
}

void FileTransferManager::cancelUpload()
{
    // All shared state is taken out before the abort, because the abort runs finishUpload at once
    // and that clears the current URL. The local copy is what the DELETE request below still
    // needs.
    const std::optional<QUrl> url = std::exchange(currentUploadURL_, std::nullopt);
    if (const std::shared_ptr<bool> waiting = std::exchange(uploadAwaitingCheck_, nullptr))
        *waiting = true;
    if (QNetworkReply* task = uploadTask_) {
        // Cleared first, so that finishUpload, called from inside the abort, no longer finds a
        // running task.
        uploadTask_ = nullptr;
        task->abort();
    }
    setUploadInProgress(false);
    if (url)
        sendDelete(*url);
}

// Goes through the same address check and redirect watch as other requests. Its outcome isn't
// evaluated; the reply just deletes itself when finished.
void FileTransferManager::sendDelete(const QUrl& url)
{
    whenAllowed(
        url,
        [this, url] {
            QNetworkReply* reply = watched(session()->deleteResource(request(url)));
            connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
        },
        [](const QString& reason) { log(QStringLiteral("Upload cancel not sent: ") + reason); });
}

// --- ZMODEM hooks ----------------------------------------------------------------------------------------

void FileTransferManager::insertZmodemTransfer(const FileTransfer& record)
{
    // Goes to the top of the list, whereas addRecord puts its records at the end. The id and state
    // are those the caller has filled in.
    list_->prepend(record);
    refreshActivity();
    setShowTransfers(true);
}

// Both numbers are current values, not increments. The state stays as it is, so progress alone
// doesn't make a pending record active.
void FileTransferManager::updateProgress(const QUuid& id, qint64 bytes, qint64 cps)
{
    list_->update(id, [&](FileTransfer& record) {
        record.bytesTransferred = bytes;
        record.cps = cps;
    });
    refreshActivity();
}

void FileTransferManager::completeTransfer(const QUuid& id, const std::optional<QString>& savedPath)
{
    list_->update(id, [&](FileTransfer& record) {
        record.state = FileTransfer::TransferState::completed;
        // Without a path no saved file is recorded and nothing is revealed below.
        record.savedURL = savedPath ? std::optional<QUrl>(QUrl::fromLocalFile(*savedPath)) : std::nullopt;
        // Brings the count up to the total, so that a finished row doesn't stop short at its last
        // progress report.
        if (record.totalBytes)
            record.bytesTransferred = *record.totalBytes;
    });
    refreshActivity();
    if (savedPath)
        reveal(*savedPath);
}

void FileTransferManager::failTransfer(const QUuid& id, const std::optional<QString>& reason)
{
    list_->update(id, [&](FileTransfer& record) {
        record.state = FileTransfer::TransferState::failed;
        // A missing reason keeps one that is already there, unlike markFailed, which overwrites
        // it.
        if (reason)
            record.failureReason = reason;
    });
    refreshActivity();
}

} // namespace tavren
