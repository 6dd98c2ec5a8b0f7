/*
 * Sends one local file to an upload address in a single POST and reports the outcome through a log
 * line and a signal. The file is read whole into memory before the request is built. For HTTPS,
 * the certificate handling is prepared on the request before posting and attached to the reply
 * right after. The count of active uploads rises once the request is posted and falls when its
 * reply finishes.
 */
#include "chat/HttpAttachmentUploader.h"

#include "TavrenANSI/Log.h"
#include "chat/BoardUrl.h"
#include "connections/CertificateTrust.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace tavren {

HttpAttachmentUploader::HttpAttachmentUploader(QObject* parent)
    : QObject(parent)
    , network_(new QNetworkAccessManager(this))
{
}

HttpAttachmentUploader::~HttpAttachmentUploader() = default;

// Drops the control characters and encodes the rest as UTF-8: "a", CR, LF, "b" becomes "ab".
QByteArray HttpAttachmentUploader::headerFileName(const QString& name)
{
    QString clean;
    clean.reserve(name.size());
    for (QChar c : name)
        if (c.category() != QChar::Other_Control)
            clean.append(c);
    return clean.toUtf8();
}

void HttpAttachmentUploader::uploadChatAttachment(const QUrl& fileURL, const QUrl& uploadURL)
{
    QFile file(fileURL.toLocalFile());
    // An unreadable file ends here: no request is made, the count stays as it was and finished()
    // is not emitted.
    if (!file.open(QIODevice::ReadOnly)) {
        Log::debug([&] {
            return "[ChatSession] Could not read the file to share: " + file.errorString().toStdString();
        });
        return;
    }
    const QByteArray body = file.readAll();
    const QString name = QFileInfo(file.fileName()).fileName();
    QNetworkRequest request(uploadURL);
    request.setHeader(
        QNetworkRequest::ContentTypeHeader, QMimeDatabase().mimeTypeForFileNameAndData(name, body).name());
    request.setRawHeader("X-Filename", headerFileName(name));
    request.setTransferTimeout(timeoutMilliseconds);
    // Redirects would lead the file (and its token) elsewhere unchecked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    const bool isHttps = uploadURL.scheme().compare(u"https", Qt::CaseInsensitive) == 0;
    if (isHttps)
        CertificateTrust::prepare(request);
    QNetworkReply* reply = network_->post(request, body);
    if (isHttps)
        (trust_ ? *trust_ : CertificateTrust::shared()).handle(reply, true);
    ++active_;
    // With `this` as context, the handler does not run once the uploader is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, uploadURL] {
        --active_;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // The status is tested as well because a redirect that is not followed, such as 302, can
        // finish without a Qt error.
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        Log::debug([&] {
            return "[ChatSession] Upload to " + loggableUrl(uploadURL).toStdString()
                + (ok ? " finished" : " failed: ")
                + (ok ? std::string() : reply->errorString().toStdString());
        });
        reply->deleteLater();
        // Emitted after the count has dropped, so a slot that reads activeCount() no longer sees
        // this upload.
        emit finished(uploadURL, ok);
    });
}

} // namespace tavren
