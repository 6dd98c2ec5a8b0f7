#pragma once

#include "mail/ClientEmailAttachment.h"

#include <QPointer>
#include <QToolButton>
#include <QUrl>

#include <functional>

namespace tavren {

class AttachmentDownload;
class CertificateTrust;
class FileChooser;

// One non-picture attachment of a received message as a chip: its symbol and name.  A click asks where to
// save it and hands the download to an `AttachmentDownload`, which goes on to its file when the chip goes
// (another message opened); a chip of an attachment whose download runs waits for it, and shows how far it
// is.  Its menu's Open saves into the downloads folder under a free name and hands the file to the
// desktop's default application; a program or launcher is never offered that way.
class AttachmentChipView : public QToolButton {
    Q_OBJECT

public:
    struct Services {
        FileChooser* chooser = nullptr; // the desktop's save dialog when empty
        QString boardHost; // the board's host: loopback URLs are put there, and first use is its own
        CertificateTrust* trust = nullptr; // CertificateTrust::shared() when empty
        QString downloadFolder; // where Open saves; DownloadFolder::path() when empty
        std::function<bool(const QUrl&)> openFile; // QDesktopServices::openUrl when empty
    };

    AttachmentChipView(ClientEmailAttachment attachment, Services services, QWidget* parent = nullptr);
    ~AttachmentChipView() override;

    const ClientEmailAttachment& attachment() const { return attachment_; }
    bool isDownloading() const;

    // Asks for the file and downloads into it, as a click does.
    void download();
    // Downloads into the downloads folder and opens the file there when it is complete.
    void open();
    bool canOpen() const;

signals:
    void opened(const QString& path);
    // The sentence for the user.
    void downloadFailed(const QString& text);
    void downloadFinished(const QString& path);
    // The download outlives the chip; whoever shows its end after the chip is gone follows it here.
    void downloadStarted(AttachmentDownload* download);

protected:
    void changeEvent(QEvent* event) override;

private:
    void start(const QString& path, bool openWhenDone = false);
    void openFinished(const QString& path);
    void follow(AttachmentDownload* download);
    void fail(const QString& reason);
    void refresh();

    ClientEmailAttachment attachment_;
    Services services_;
    std::unique_ptr<FileChooser> ownChooser_;
    QPointer<AttachmentDownload> download_;
    QString openPath_; // the file Open reserved, while its download runs
};

} // namespace tavren
