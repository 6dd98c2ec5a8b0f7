// Attachments go to the board over HTTPS, one POST of the whole file each; the board answers with the id
// that the message then names.

#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "connections/CertificateTrust.h"
#include "transfers/BoardTrustDelegate.h"
#include "transfers/FileTransferManager.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Keeps nothing: an upload is not a browsing session.
class NoCookies final : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    // An empty list keeps stored cookies out of requests; the false below tells Qt that none was
    // taken from a response.
    QList<QNetworkCookie> cookiesForUrl(const QUrl&) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie>&, const QUrl&) override { return false; }
};

// The manager has no parent, so the caller owns it; uploadAttachment lets its finished handler
// delete it.
QNetworkAccessManager* plainManager()
{
    auto* manager = new QNetworkAccessManager();
    manager->setCookieJar(new NoCookies(manager));
    manager->setCache(nullptr);
    // A redirect would take the file somewhere the board's address rules never looked at.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}

// Used for the log only: a body that is not valid UTF-8 becomes "nil" as a whole.
std::string bodyText(const QByteArray& body)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(body);
    return decoder.hasError() ? std::string("nil") : text.toStdString();
}

bool isUploadURL(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

} // namespace

// Reads the file, checks the address, then posts. Failures before the post call the completion
// before this method returns, later outcomes come from the event loop, so a caller must cope with
// both.
void MailSession::uploadAttachment(
    const QString& localPath, const QString& serverURL, MailUploadCompletion completion)
{
    const auto finish = [completion](const MailUploadOutcome& outcome) {
        if (completion)
            completion(outcome);
    };
    QFile file(localPath);
    if (QFileInfo(localPath).isDir() || !file.open(QIODevice::ReadOnly)) {
        finish(MailUploadError { MailUploadError::Kind::unreadable, file.errorString() });
        return;
    }
    const QByteArray body = file.readAll();
    // readAll has no failure value and may return part of the file; this check keeps a truncated
    // attachment from being sent.
    if (file.error() != QFileDevice::NoError) {
        finish(MailUploadError { MailUploadError::Kind::unreadable, file.errorString() });
        return;
    }
    const QString name = QFileInfo(localPath).fileName();
    Log::debug([&] {
        return "[MailSession] uploadAttachment: " + name.toStdString() + " (" + std::to_string(body.size())
            + " bytes) to " + serverURL.toStdString();
    });
    // Strict parsing rejects a malformed address instead of repairing it. Only an address that
    // passes isUploadURL reaches the board's rules, and refusal by either ends as badURL.
    const QUrl parsed(serverURL, QUrl::StrictMode);
    const std::optional<QUrl> url = isUploadURL(parsed)
        ? FileTransferManager::resolveBoardURL(serverURL, favorite().host)
        : std::nullopt;
    if (!url) {
        Log::debug([&] { return "[MailSession] uploadAttachment: bad URL: " + serverURL.toStdString(); });
        finish(MailUploadError { MailUploadError::Kind::badURL, u"unsupported URL"_s });
        return;
    }

    QNetworkRequest request(*url);
    request.setRawHeader("X-Filename", MailAttachmentUpload::headerFilename(name).toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, FileTransferManager::mimeType(localPath));
    request.setTransferTimeout(int(MailAttachmentUpload::timeout.count()));
    BoardTrustDelegate::prepare(request);
    const BoardTrustDelegate trust(favorite().host, upload_.trust);

    // A manager from makeManager replaces plainManager along with its cookie and redirect
    // settings. The finished handler deletes it as well, so it must belong to this upload alone.
    QNetworkAccessManager* manager = upload_.makeManager ? upload_.makeManager() : plainManager();
    QNetworkReply* reply = manager->post(request, body);
    trust.watch(reply);
    const qint64 size = body.size();
    // The handler captures no session, so it can run after the MailSession is gone. With the
    // manager as context, Qt drops the connection if the manager is destroyed first.
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, name, size, finish] {
        // Deletion is deferred because this runs inside the reply's own signal and the reply is
        // still read below.
        reply->deleteLater();
        manager->deleteLater();
        const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Without a status no HTTP response arrived, which is a network failure; a 404 has one and
        // goes on to be judged by its body.
        if (!statusAttribute.isValid()) {
            const QString error = reply->errorString();
            Log::debug([&] { return "[MailSession] uploadAttachment: FAILED: " + error.toStdString(); });
            finish(MailUploadError { MailUploadError::Kind::network, error });
            return;
        }
        const QByteArray answer = reply->readAll();
        Log::debug([&] {
            return "[MailSession] uploadAttachment: response status="
                + std::to_string(statusAttribute.toInt()) + ", " + std::to_string(answer.size()) + " bytes";
        });
        // The status is not the verdict: a usable id is.
        const std::optional<qint64> fileId = MailAttachmentUpload::fileId(answer);
        // A 500 whose body holds a usable id counts as uploaded, while a 200 without one fails, as
        // does an unfollowed redirect without one.
        if (!fileId) {
            Log::debug([&] { return "[MailSession] uploadAttachment: bad response: " + bodyText(answer); });
            Log::debug(
                [] { return std::string("[MailSession] uploadAttachment: FAILED: bad server response"); });
            finish(MailUploadError { MailUploadError::Kind::badServerResponse, u"bad server response"_s });
            return;
        }
        finish(MailUploadedFile { *fileId, name, size });
    });
}

} // namespace tavren
