/*
 * Finds a logo picture in memory, then on disk, then by download, and announces each one that
 * enters memory. A lookup that finds nothing starts at most one request per key; its end either
 * checks, stores and publishes the bytes or notes the time of the failure. The tables of pictures,
 * running requests and failures share the same key, while file names are built from hashes of it.
 * Everything rests on the digest: a new digest is a new key, and its successful download removes
 * the older files of that logo.
 */
#include "status/LogoCache.h"

#include "transfers/BoardTrustDelegate.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QImageReader>
#include <QMetaObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavren {

namespace {

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString groupOf(const QString& host, const QString& id, LogoCache::Shape shape)
{
    // The hash leaves out the digest, so all versions of one logo share this prefix. It is 64 hex
    // digits and a hyphen, whatever characters the host and id contain.
    return sha256Hex(host + u'-' + id + u'-' + LogoCache::shapeName(shape) + u'-') + u'-';
}

} // namespace

LogoCache& LogoCache::shared()
{
    static LogoCache* const instance = new LogoCache(defaultDirectory()); // lives as long as the process
    return *instance;
}

QString LogoCache::defaultDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/Logos");
}

LogoCache::LogoCache(QString directory, CertificateTrust* trust, Clock clock, QObject* parent)
    : QObject(parent)
    , dir_(std::move(directory))
    , trust_(trust)
    , clock_(std::move(clock))
{
    QDir().mkpath(dir_); // a folder that cannot be made only means nothing is kept on disk
    session_.setCache(nullptr);
    session_.setTransferTimeout(int(transferTimeout.count()));
}

LogoCache::~LogoCache() = default;

QString LogoCache::shapeName(Shape shape)
{
    return shape == Shape::wide ? QStringLiteral("wide") : QStringLiteral("square");
}

QString LogoCache::key(const QString& host, const QString& id, Shape shape, const QString& digest)
{
    return host + u'-' + id + u'-' + shapeName(shape) + u'-' + digest;
}

QString LogoCache::digestName(QByteArrayView bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    return QString::fromLatin1(hash.first(8).toHex());
}

QString LogoCache::fileName(const QString& host, const QString& id, Shape shape, const QString& digest)
{
    return groupOf(host, id, shape) + sha256Hex(key(host, id, shape, digest)) + QStringLiteral(".png");
}

std::optional<QUrl> LogoCache::logoUrl(const QString& host, int port, const QString& id, Shape shape)
{
    // "." and ".." would be read as path steps by the server, not as an id.
    if (port < 1 || port > 65535 || host.isEmpty() || id.isEmpty() || id == u"." || id == u"..")
        return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host, QUrl::StrictMode); // an IPv6 address is bracketed by QUrl itself
    url.setPort(port);
    // Encoding turns a slash in the id into "%2F", so "a/b" stays one path segment. Strict mode
    // below takes the percent signs as already encoded; the default mode would encode them a
    // second time.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(id));
    url.setPath(QStringLiteral("/logo/") + segment + u'/' + shapeName(shape) + QStringLiteral(".png"),
        QUrl::StrictMode);
    // A host that strict parsing refuses leaves the URL's host empty, which is caught here.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QImage> LogoCache::decode(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the header; a picture that claims to be huge is never decoded.
    const QSize size = reader.size();
    // The product is taken in 64 bits, as two large int sides could overflow. A picture of exactly
    // 4096 by 4096 still passes; one whose header gives no size does not.
    if (!size.isValid() || qint64(size.width()) * size.height() > maxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::chrono::steady_clock::time_point LogoCache::now() const
{
    return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::optional<QImage> LogoCache::image(const QString& host, std::optional<int> port, const QString& id,
    Shape shape, const std::optional<QString>& digest)
{
    if (!digest || digest->isEmpty())
        return std::nullopt;
    const QString k = key(host, id, shape, *digest);
    // Memory is asked first, so a picture published earlier is returned even when its key also has
    // an old entry among the failures.
    if (auto it = images_.constFind(k); it != images_.constEnd())
        return *it;

    QFile file(QDir(dir_).filePath(fileName(host, id, shape, *digest)));
    // A missing file has size 0 and passes the size test, but then fails to open; the lookup goes
    // on to the download. The same happens when the stored bytes do not decode.
    if (file.size() <= maxBodyBytes && file.open(QIODevice::ReadOnly)) {
        if (std::optional<QImage> stored = decode(file.readAll())) {
            // Published later, so that the view update that asked does not see the table change under it.
            QMetaObject::invokeMethod(
                this, [this, k, picture = *stored] { publish(k, picture); }, Qt::QueuedConnection);
            // The caller gets the picture now, while memory holds it only once the queued call has
            // run; until then another lookup reads the file again.
            return stored;
        }
    }

    if (!port || loading_.contains(k))
        return std::nullopt;
    // The failure time is kept and compared at each lookup, with no timer: after exactly 300
    // seconds the key is still held back, just past that it is fetched again.
    if (auto failed = failed_.constFind(k); failed != failed_.constEnd() && now() - *failed <= retryDelay)
        return std::nullopt;
    const std::optional<QUrl> url = logoUrl(host, *port, id, shape);
    if (!url)
        return std::nullopt;
    // Marked before the request starts, so that repeated lookups during the download do not start
    // a second one.
    loading_.insert(k);
    fetch(Request { host, id, shape, *digest, k }, *url);
    return std::nullopt;
}

void LogoCache::fetch(const Request& request, const QUrl& url)
{
    QNetworkRequest get(url);
    BoardTrustDelegate::prepare(get);
    // Manual cookie handling neither sends nor stores cookies, and the cache settings make the
    // bytes come from the board itself instead of an HTTP cache.
    get.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    get.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    get.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    get.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = session_.get(get);
    BoardTrustDelegate(request.host, trust_).watch(reply);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // The total is -1 when the server announces no length, so the received count is checked as
        // well. Aborting ends the reply with an error, which then goes through `finishFetch` like
        // any other failure.
        if (received > maxBodyBytes || total > maxBodyBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, request, reply] { finishFetch(request, reply); });
}

void LogoCache::finishFetch(const Request& request, QNetworkReply* reply)
{
    // Deleted later because this runs inside the reply's own signal.
    reply->deleteLater();
    // The conditions run in order, so the body is read and checked only for a 200 reply without an
    // error and of acceptable size.
    const bool ok = reply->error() == QNetworkReply::NoError
        && reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200
        && reply->bytesAvailable() <= maxBodyBytes && verifiedWrite(request, reply->read(maxBodyBytes + 1));
    if (!ok)
        failed_.insert(request.key, now());
    // Removed last, after a success has been published: a slot of `imageLoaded` still sees the key
    // as loading, but already finds the picture in memory.
    loading_.remove(request.key);
}

bool LogoCache::verifiedWrite(const Request& request, const QByteArray& bytes)
{
    // The digest is compared before decoding, so bytes other than those the record named never
    // reach the image reader.
    if (bytes.size() > maxBodyBytes || digestName(bytes) != request.digest)
        return false;
    std::optional<QImage> picture = decode(bytes);
    if (!picture)
        return false;
    QSaveFile file(QDir(dir_).filePath(fileName(request.host, request.id, request.shape, request.digest)));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a write that
    // breaks off leaves no partial logo under the final name.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size())
        file.commit(); // a write error only means the logo is fetched again next launch
    removeStaleFiles(request);
    publish(request.key, *picture);
    return true;
}

void LogoCache::removeStaleFiles(const Request& request)
{
    const QString group = groupOf(request.host, request.id, request.shape);
    const QString keep = fileName(request.host, request.id, request.shape, request.digest);
    QDir dir(dir_);
    // Only names with this logo's prefix are touched; files of other logos, and of the other shape
    // of the same one, stay.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(group) && name != keep)
            dir.remove(name);
}

void LogoCache::publish(const QString& key, const QImage& image)
{
    // Stored before the signal, so that a slot asking for the key gets the picture at once.
    images_.insert(key, image);
    emit imageLoaded(key);
}

} // namespace tavren
