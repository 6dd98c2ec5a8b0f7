/*
 * Streams one attachment from the board into a QSaveFile and reports the outcome once. start()
 * creates the object, begin() checks the address, opens the file and sends the request, receive()
 * copies chunks as they come, and finish() picks the outcome and commits or discards the file. The
 * ways out of begin() and finish() meet in end(), which queues the closing signal and the object's
 * deletion. A shared list of live objects lets running() find a download by its address.
 */
#include "mail/AttachmentDownload.h"

#include "transfers/BoardTrustDelegate.h"
#include "transfers/FileTransferManager.h"

#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Holds an entry from constructor to destructor, without owning it. There is no lock, so downloads
// must be created, looked up and destroyed on one thread.
QList<AttachmentDownload*>& runningDownloads()
{
    static QList<AttachmentDownload*> downloads;
    return downloads;
}

bool isSuccess(const QNetworkReply* reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() < 300;
}

} // namespace

AttachmentDownload* AttachmentDownload::start(
    const QUrl& url, const QString& path, const QString& boardHost, CertificateTrust* trust)
{
    auto* download = new AttachmentDownload(url, path);
    download->begin(boardHost, trust);
    return download;
}

AttachmentDownload* AttachmentDownload::running(const QUrl& url)
{
    // An ended download stays listed until its queued deletion runs; skipping it keeps a new chip
    // from attaching to one about to go.
    for (AttachmentDownload* download : runningDownloads())
        if (download->url_ == url && !download->ended_)
            return download;
    return nullptr;
}

int AttachmentDownload::runningCount()
{
    return int(runningDownloads().size());
}

AttachmentDownload::AttachmentDownload(const QUrl& url, const QString& path)
    : QObject(QCoreApplication::instance())
    , url_(url)
    , path_(path)
{
    runningDownloads().append(this);
}

AttachmentDownload::~AttachmentDownload()
{
    runningDownloads().removeAll(this);
    if (reply_) {
        // abort() can emit finished at once; without the disconnect, finish() would run on an
        // object being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
    if (file_)
        file_->cancelWriting();
}

void AttachmentDownload::begin(const QString& boardHost, CertificateTrust* trust)
{
    const std::optional<QUrl> resolved
        = FileTransferManager::resolveBoardURL(url_.toString(QUrl::FullyEncoded), boardHost);
    if (!resolved) {
        end(u"the address is not an http or https address of the board"_s);
        return;
    }
    // Opened after the address check, so a refused address touches no file. The bytes go to a
    // temporary file, and an existing file at path_ stays as it is until commit().
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly)) {
        const QString reason = file_->errorString();
        file_.reset();
        end(reason);
        return;
    }
    // A fresh session per download: no cookies, cache or credentials of another.
    network_ = new QNetworkAccessManager(this);
    network_->setCookieJar(nullptr);
    QNetworkRequest request(*resolved);
    // A redirect would take the download to an address nobody checked; it ends as a failure instead.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    BoardTrustDelegate::prepare(request);
    reply_ = network_->get(request);
    // Caps what the reply holds unread at 1 MiB, so a large attachment is not gathered in memory.
    reply_->setReadBufferSize(1024 * 1024);
    BoardTrustDelegate(boardHost, trust).watch(reply_);
    connect(reply_, &QNetworkReply::readyRead, this, &AttachmentDownload::receive);
    connect(reply_, &QNetworkReply::finished, this, &AttachmentDownload::finish);
}

void AttachmentDownload::receive()
{
    if (!reply_ || !file_ || !writeError_.isEmpty())
        return;
    // An error page is not the attachment: nothing of it reaches the file.
    if (!isSuccess(reply_)) {
        reply_->abort();
        return;
    }
    const QByteArray chunk = reply_->readAll();
    if (file_->write(chunk) != chunk.size()) {
        // Stored before abort(), which can run finish() inside this call: finish() then finds the
        // disk's reason, and its own receive() returns at the first test. file_ and reply_ may be
        // gone afterwards, hence the immediate return.
        writeError_ = file_->errorString();
        reply_->abort();
        return;
    }
    if (chunk.isEmpty())
        return;
    received_ += chunk.size();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    total_ = length.isValid() ? length.toLongLong() : -1;
    emit progressed();
}

void AttachmentDownload::finish()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    // Takes the bytes still in the buffer; without it the end of the file could be missing.
    receive();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    QString reason;
    // The order picks the most telling reason. A write error comes first because the abort() it
    // caused would otherwise be reported as a canceled operation. A 404 is named by its status, a
    // connection lost after a 200 by the reply's error, and commit() is reached only when the
    // three tests before it pass.
    if (!writeError_.isEmpty())
        reason = writeError_;
    else if (!isSuccess(reply))
        reason = status.isValid() ? u"the board answered HTTP "_s + status.toString() : reply->errorString();
    else if (reply->error() != QNetworkReply::NoError)
        reason = reply->errorString();
    else if (!file_->commit())
        reason = file_->errorString();
    if (!reason.isEmpty() && file_)
        file_->cancelWriting();
    file_.reset();
    reply_ = nullptr;
    reply->deleteLater();
    end(reason);
}

// Always from the event loop, so that whoever started the download has connected to it.
void AttachmentDownload::end(const QString& reason)
{
    // Set now rather than in the queued call, so running() already passes over this download. The
    // queued call has this object as its context and is dropped if the object is destroyed first.
    ended_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, reason] {
            if (reason.isEmpty())
                emit finished(path_);
            else
                emit failed(reason);
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
