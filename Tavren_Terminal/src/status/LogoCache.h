#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkReply;

namespace tavren {

class CertificateTrust;

// Board and game logos for the home window.  `image` answers at once from memory or from the cache folder;
// otherwise it starts a download from the board's HTTPS port in the background, checks the bytes against the
// digest that the status record gave, stores the file and publishes the picture through `imageLoaded`.
// A key whose download failed (any status but 200, a wrong digest, no picture, a refused certificate, a
// time-out) is not asked for again for 300 seconds.  Confined to the main thread.
//
// Key: host + "-" + id + "-" + shape + "-" + digest, all from the board.  Because a board chooses those
// texts, they never reach a path or a URL as they are: the file name is made of SHA-256 digests (see
// `fileName`), and the id is one percent-encoded path segment of the URL.
class LogoCache : public QObject {
    Q_OBJECT

public:
    enum class Shape { wide, square };

    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::seconds retryDelay { 300 };
    static constexpr std::chrono::milliseconds transferTimeout { 15000 };
    static constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;
    // The largest picture decoded, in pixels; a logo is a few hundred pixels wide.
    static constexpr qint64 maxPixels = 4096LL * 4096LL;
    static constexpr int defaultPort = 2302;

    // The process's cache over "Logos" in the user's cache folder, made on first use.
    static LogoCache& shared();
    static QString defaultDirectory();

    // A cache over `directory` (created when missing); `trust` judges the boards' certificates
    // (CertificateTrust::shared() when none); `clock` measures the retry delay (the steady clock when none).
    explicit LogoCache(
        QString directory, CertificateTrust* trust = nullptr, Clock clock = {}, QObject* parent = nullptr);
    ~LogoCache() override;

    // The picture of the logo, or none for now.  No digest (or an empty one) gives none and fetches nothing;
    // no port gives what memory or disk hold and never fetches.
    std::optional<QImage> image(const QString& host, std::optional<int> port, const QString& id, Shape shape,
        const std::optional<QString>& digest);

    static QString shapeName(Shape shape);
    static QString key(const QString& host, const QString& id, Shape shape, const QString& digest);
    // The first 8 bytes of the SHA-256 of the bytes as 16 lower-case hex digits.
    static QString digestName(QByteArrayView bytes);
    // The disk name of a key: hex SHA-256 of host + "-" + id + "-" + shape + "-", "-", hex SHA-256 of the
    // key, ".png".  The first part groups the versions of one logo so that old ones can be removed.
    static QString fileName(const QString& host, const QString& id, Shape shape, const QString& digest);
    // "https://host:port/logo/<id>/<shape>.png" with an IPv6 address bracketed and the id percent-encoded;
    // none when no valid URL results.
    static std::optional<QUrl> logoUrl(const QString& host, int port, const QString& id, Shape shape);
    // The bytes as a picture, when they are one of acceptable size.
    static std::optional<QImage> decode(const QByteArray& bytes);

    QString directory() const { return dir_; }
    bool isLoading(const QString& key) const { return loading_.contains(key); }

signals:
    // A picture entered memory under `key`.
    void imageLoaded(const QString& key);

private:
    struct Request {
        QString host;
        QString id;
        Shape shape;
        QString digest;
        QString key;
    };

    void fetch(const Request& request, const QUrl& url);
    void finishFetch(const Request& request, QNetworkReply* reply);
    bool verifiedWrite(const Request& request, const QByteArray& bytes);
    void removeStaleFiles(const Request& request);
    void publish(const QString& key, const QImage& image);
    std::chrono::steady_clock::time_point now() const;

    QHash<QString, QImage> images_;
    QSet<QString> loading_;
    QHash<QString, std::chrono::steady_clock::time_point> failed_;
    QString dir_;
    CertificateTrust* trust_;
    Clock clock_;
    QNetworkAccessManager session_;
};

} // namespace tavren
