#pragma once

#include "chat/ChatNeighbours.h"

#include <QObject>

class QNetworkAccessManager;

namespace tavren {

class CertificateTrust;

// Posts a shared chat file to the address the board gave: the whole file as the body, with
// "Content-Type" (from the file's name and content) and "X-Filename" (its name), and a 60 s limit.  HTTPS
// addresses are judged by CertificateTrust like every transfer.  Fire and forget: the outcome is only
// logged.  Stands in for the transfer manager's upload until that manager lists chat uploads itself.
class HttpAttachmentUploader final : public QObject, public AttachmentUploader {
    Q_OBJECT

public:
    static constexpr int timeoutMilliseconds = 60000;

    explicit HttpAttachmentUploader(QObject* parent = nullptr);
    ~HttpAttachmentUploader() override;

    void uploadChatAttachment(const QUrl& fileURL, const QUrl& uploadURL) override;
    void setCertificateTrust(CertificateTrust* trust) { trust_ = trust; }
    // Uploads started and not finished yet.
    int activeCount() const { return active_; }

    // The file name as a header value: control characters (a line break would start a header of its
    // own) are left out.
    static QByteArray headerFileName(const QString& name);

signals:
    void finished(const QUrl& uploadURL, bool succeeded);

private:
    QNetworkAccessManager* network_;
    CertificateTrust* trust_ = nullptr;
    int active_ = 0;
};

} // namespace tavren
