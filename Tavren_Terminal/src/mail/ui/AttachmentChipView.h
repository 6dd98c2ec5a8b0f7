#pragma once

#include "mail/ClientEmailAttachment.h"

#include <QNetworkReply>
#include <QPointer>
#include <QToolButton>

class QNetworkAccessManager;
class QSaveFile;

namespace tavren {

class CertificateTrust;
class FileChooser;

// One non-picture attachment of a received message as a chip: its symbol and name.  A click asks where to
// save it and downloads it with a network session of its own under the board's certificate trust; the
// body is streamed into the chosen file, which appears only when the board answered with success.
class AttachmentChipView : public QToolButton {
    Q_OBJECT

public:
    struct Services {
        FileChooser* chooser = nullptr; // the desktop's save dialog when empty
        QString boardHost; // the board's host: loopback URLs are put there, and first use is its own
        CertificateTrust* trust = nullptr; // CertificateTrust::shared() when empty
    };

    AttachmentChipView(ClientEmailAttachment attachment, Services services, QWidget* parent = nullptr);
    ~AttachmentChipView() override;

    const ClientEmailAttachment& attachment() const { return attachment_; }
    bool isDownloading() const { return reply_ != nullptr; }

    // Asks for the file and downloads into it, as a click does.
    void download();

signals:
    // The sentence for the user.
    void downloadFailed(const QString& text);
    void downloadFinished(const QString& path);

private:
    void start(const QString& path);
    void receive();
    void finish();
    void fail(const QString& reason);
    void refresh();

    ClientEmailAttachment attachment_;
    Services services_;
    std::unique_ptr<FileChooser> ownChooser_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QString path_;
    QString writeError_; // why the file stopped taking the body
};

} // namespace tavren
