#pragma once

#include "share/ShareFailure.h"

#include "favorites/ShareBoard.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

namespace tavren {

class CertificateTrust;

// One file sent to a board after a post: an HTTPS POST to a path from the post's reply on the board's own
// host, the body streamed from the file with its length.  Each upload has a network manager of its own with
// no cache, no cookies and no redirects, and a transfer time-out of 60 seconds.  The board's certificate is
// judged by CertificateTrust, first use allowed (the host is always the board's own).
//
// The completion is called exactly once, never from inside `start`: with nothing when the board answered
// 200, else with the failure.
class ShareUpload : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const std::optional<ShareFailure>& failure)>;

    static constexpr int timeoutMs = 60'000;

    ShareUpload(QString filePath, QString path, ShareBoard board, qint64 port, QObject* parent = nullptr);
    ~ShareUpload() override;

    void setCertificateTrust(CertificateTrust* trust);
    void start(Completion completion);

    // https://host:port + path; none when the parts make no URL (a path without a leading "/", a port out
    // of range).
    static std::optional<QUrl> uploadUrl(const QString& host, qint64 port, const QString& path);
    // The file name as it goes on the wire, in "X-Filename" and in the post's "files" alike: control
    // characters (below 0x20, and 0x7F) become "_", so that a name can never end a header line.
    static QString wireName(const QString& fileName);

private:
    CertificateTrust& trust() const;
    void finished();
    void complete(std::optional<ShareFailure> failure);

    QString filePath_;
    QString path_;
    ShareBoard board_;
    qint64 port_;
    QPointer<CertificateTrust> trust_;
    Completion completion_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QPointer<QNetworkReply> reply_;
    bool done_ = false;
};

} // namespace tavren
