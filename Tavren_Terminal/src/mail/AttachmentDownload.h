#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;

namespace tavren {

class CertificateTrust;

// One attachment on its way into the file the user chose, under the board's certificate trust.  It belongs
// to no chip: opening another message takes the chip away, not the download, which ends in its file (or
// in nothing, when the board fails it) and then goes.  The body streams into a save file that appears only
// when the board answered with success.
class AttachmentDownload : public QObject {
    Q_OBJECT

public:
    // Starts at once; ends itself when done.  `boardHost`: loopback URLs are put there, and first use is
    // its own.  Lives under the application object, so that it ends with the program at the latest.
    static AttachmentDownload* start(
        const QUrl& url, const QString& path, const QString& boardHost, CertificateTrust* trust);

    // The running download of this address, if any: a new chip of the same attachment shows it.
    static AttachmentDownload* running(const QUrl& url);
    static int runningCount();

    ~AttachmentDownload() override;

    const QUrl& url() const { return url_; }
    const QString& path() const { return path_; }
    qint64 received() const { return received_; }
    // The length the board announced; -1 while it gave none.
    qint64 total() const { return total_; }

signals:
    // Exactly one of the two, once; the object goes right after.
    void finished(const QString& path);
    void failed(const QString& reason);
    // More of the file has come.
    void progressed();

private:
    AttachmentDownload(const QUrl& url, const QString& path);
    void begin(const QString& boardHost, CertificateTrust* trust);
    void receive();
    void finish();
    void end(const QString& reason);

    QUrl url_;
    QString path_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QString writeError_;
    bool ended_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

} // namespace tavren
