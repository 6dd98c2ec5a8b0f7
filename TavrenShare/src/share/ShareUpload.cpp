/*
 * Sends one file to a board by HTTPS and reports one result. `start` checks the address and the
 * file, then hands the open file to the network layer; `finished` turns the reply into success or
 * a failure, and every path ends in `complete`, which delivers the result through the event loop.
 * An object serves one upload, since `done_` is not reset.
 */
#include "share/ShareUpload.h"

#include "connections/CertificateTrust.h"
#include "transfers/FileTransferManager.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavren {

ShareUpload::ShareUpload(QString filePath, QString path, ShareBoard board, qint64 port, QObject* parent)
    : QObject(parent)
    , filePath_(std::move(filePath))
    , path_(std::move(path))
    , board_(std::move(board))
    , port_(port)
{
}

ShareUpload::~ShareUpload()
{
    // Disconnected first, because `abort` emits `finished`, which must not reach an object being
    // destroyed. The completion is then not called.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

void ShareUpload::setCertificateTrust(CertificateTrust* trust)
{
    trust_ = trust;
}

CertificateTrust& ShareUpload::trust() const
{
    return trust_ ? *trust_ : CertificateTrust::shared();
}

std::optional<QUrl> ShareUpload::uploadUrl(const QString& host, qint64 port, const QString& path)
{
    if (port < 1 || port > 65535 || !path.startsWith(u'/') || host.isEmpty())
        return std::nullopt;
    // The parts are set one by one instead of parsed from one string, so nothing in the path can
    // change the host or port.
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPort(static_cast<int>(port));
    url.setPath(path);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// Replaces character for character, so the length stays: "a\r\nb.txt" becomes "a__b.txt".
QString ShareUpload::wireName(const QString& fileName)
{
    QString name = fileName;
    for (QChar& c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = u'_';
    }
    return name;
}

void ShareUpload::start(Completion completion)
{
    completion_ = std::move(completion);
    const std::optional<QUrl> url = uploadUrl(board_.host, port_, path_);
    if (!url) {
        complete(ShareFailure::of(ShareFailure::Kind::unreachable));
        return;
    }
    auto file = std::make_unique<QFile>(filePath_);
    if (QFileInfo(filePath_).isDir() || !file->open(QIODevice::ReadOnly)) {
        complete(ShareFailure::of(ShareFailure::Kind::transport, FileTransferManager::readFailureText()));
        return;
    }

    QNetworkRequest request(*url);
    request.setTransferTimeout(timeoutMs);
    // A redirect is not followed but arrives as its own status, which `finished` reports as
    // refused.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    CertificateTrust::prepare(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, FileTransferManager::mimeType(filePath_));
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    request.setRawHeader("X-Filename", wireName(QFileInfo(filePath_).fileName()).toUtf8());

    // Cleared before the request, so that a refusal found in `finished` comes from this attempt
    // and not an earlier one.
    trust().clearRefusal(board_.host);
    network_ = std::make_unique<QNetworkAccessManager>();
    // The body is read from the file as it goes out, never held in memory whole.
    QNetworkReply* reply = network_->post(request, file.get());
    // The reply owns the file from here on, which keeps it open as long as the body is being read.
    file.release()->setParent(reply);
    reply_ = reply;
    trust().handle(reply, true);
    connect(reply, &QNetworkReply::finished, this, &ShareUpload::finished);
}

void ShareUpload::finished()
{
    QNetworkReply* reply = reply_;
    if (!reply)
        return;
    reply_ = nullptr;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status means the board answered, so it decides alone. Only 200 is success; 201 or 302
    // counts as not taken.
    if (status.isValid()) {
        if (status.toInt() == 200)
            complete(std::nullopt);
        else
            complete(ShareFailure::of(
                ShareFailure::Kind::refused, ShareFailure::notTakenText(QFileInfo(filePath_).fileName())));
        return;
    }
    // Asked before the general error, whose text would not give the reason for the refusal.
    if (std::optional<QString> refusal = trust().refusal(board_.host)) {
        complete(ShareFailure::of(ShareFailure::Kind::certificate, *refusal));
        return;
    }
    complete(ShareFailure::of(ShareFailure::Kind::transport, reply->errorString()));
}

// The first result wins. The queued call lets `start` return first, and Qt drops it if the upload
// is destroyed before it runs.
void ShareUpload::complete(std::optional<ShareFailure> failure)
{
    if (done_)
        return;
    done_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, failure = std::move(failure)] {
            if (Completion completion = std::exchange(completion_, nullptr))
                completion(failure);
        },
        Qt::QueuedConnection);
}

} // namespace tavren
