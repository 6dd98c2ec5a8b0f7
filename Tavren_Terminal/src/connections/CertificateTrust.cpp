/*
 * Decides whether a host's certificate is accepted: by a chain check against trust anchors or,
 * failing that, by a fingerprint pinned per host and port. evaluate() runs the chain check
 * unlocked, then takes lock_ and hands a step to apply(), which re-reads the stored map, lets the
 * step change it and writes it back in one modification of the defaults. verifyBlock() offers this
 * as a callback and handle() ties it to a network reply. Refusal messages are held in memory by
 * lower-case host until an acceptance, clearRefusal() or forget() removes them.
 */
#include "connections/CertificateTrust.h"

#include "platform/Defaults.h"
#include "platform/SharedSuite.h"

#include "TavrenANSI/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <memory>

namespace tavren {

namespace {

struct X509Free {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

struct ContextFree {
    void operator()(X509_STORE_CTX* context) const { X509_STORE_CTX_free(context); }
};
using ContextPtr = std::unique_ptr<X509_STORE_CTX, ContextFree>;

// Frees the certificates along with the stack, so a certificate pushed onto it belongs to it.
struct StackFree {
    void operator()(STACK_OF(X509) * stack) const { sk_X509_pop_free(stack, X509_free); }
};
using StackPtr = std::unique_ptr<STACK_OF(X509), StackFree>;

// Null when the DER doesn't parse, so callers test the result. d2i_X509 advances the pointer it is
// given, hence the separate variable.
X509Ptr toX509(const QSslCertificate& certificate)
{
    const QByteArray der = certificate.toDer();
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.constData());
    return X509Ptr(d2i_X509(nullptr, &bytes, der.size()));
}

// The system's anchors, loaded once: OpenSSL's default file and hashed folder (Debian's CA bundle).
X509_STORE* systemStore()
{
    // Never freed, as it serves the whole process. A failed allocation leaves it null for good,
    // and verifyChain() then answers false.
    static X509_STORE* const store = [] {
        X509_STORE* made = X509_STORE_new();
        if (made)
            X509_STORE_set_default_paths(made);
        return made;
    }();
    return store;
}

// The store takes its own reference to each certificate, so the local one can be released. Anchors
// that don't parse are skipped, and an empty list gives a store that vouches for nothing.
StorePtr storeOf(const QList<QSslCertificate>& anchors)
{
    StorePtr store(X509_STORE_new());
    if (!store)
        return store;
    for (const QSslCertificate& anchor : anchors) {
        if (X509Ptr certificate = toX509(anchor))
            X509_STORE_add_cert(store.get(), certificate.get());
    }
    return store;
}

// Needs a chain with at least one certificate, the server's own first; isSystemTrusted() turns
// empty ones away. Any failure to set up the check counts as untrusted. The context is declared
// last so that it is destroyed before the leaf and the stack it points to.
bool verifyChain(X509_STORE* anchors, const QString& host, const QList<QSslCertificate>& chain)
{
    X509Ptr leaf = toX509(chain.first());
    StackPtr intermediates(sk_X509_new_null());
    ContextPtr context(X509_STORE_CTX_new());
    if (!anchors || !leaf || !intermediates || !context)
        return false;
    // The leaf at index 0 is passed separately. Ownership is released only after a successful
    // push: earlier would leak the certificate when the push fails, and not at all would free it
    // twice.
    for (qsizetype index = 1; index < chain.size(); ++index) {
        if (X509Ptr certificate = toX509(chain.at(index));
            certificate && sk_X509_push(intermediates.get(), certificate.get()) > 0)
            certificate.release();
    }
    if (X509_STORE_CTX_init(context.get(), anchors, leaf.get(), intermediates.get()) != 1)
        return false;
    X509_VERIFY_PARAM* parameters = X509_STORE_CTX_get0_param(context.get());
    // The chain must be valid for a TLS server, and a wildcard in a certificate has to stand for a
    // whole label, not part of one.
    X509_VERIFY_PARAM_set_purpose(parameters, X509_PURPOSE_SSL_SERVER);
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const QByteArray name = host.toUtf8();
    // A numeric address is matched against the certificate's IP entries, anything else against its
    // DNS names. The result has to be checked: without a name set, the verification would pass a
    // valid chain issued for some other host.
    const bool named = QHostAddress(host).isNull()
        ? X509_VERIFY_PARAM_set1_host(parameters, name.constData(), static_cast<size_t>(name.size())) == 1
        : X509_VERIFY_PARAM_set1_ip_asc(parameters, name.constData()) == 1;
    return named && X509_verify_cert(context.get()) == 1;
}

QString sentence(const QString& host, const char* text)
{
    return host + QString::fromUtf8(text);
}

// Each text starts with a space because sentence() puts the host directly in front.
const char* const noCertificateText = " sent no certificate.";
const char* const wasPubliclyTrustedText
    = " used to have a trusted certificate and now sent one that isn't. Tavren Terminal refused it. If the "
      "sysop "
      "changed certificates, forget the old one in Settings › Board Certificates.";
const char* const requiresTrustedText
    = " sent a self-signed certificate, and this board is set to require a trusted one.";
const char* const pinDiffersText
    = " sent a different certificate from the one it used before. Tavren Terminal refused it. If the board "
      "was "
      "reinstalled, forget the old certificate in Settings › Board Certificates.";
const char* const notTrustedText = " sent a certificate that isn't trusted.";

// All or nothing: a missing field reads as undefined, fails its type test and rejects the record,
// so a half-read board never passes for one with default flags.
std::optional<CertificateTrust::Board> decodeBoard(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    const QJsonValue pins = object.value(QStringLiteral("pins"));
    const QJsonValue publiclyTrusted = object.value(QStringLiteral("publiclyTrusted"));
    const QJsonValue requireTrusted = object.value(QStringLiteral("requireTrusted"));
    if (!value.isObject() || !pins.isObject() || !publiclyTrusted.isBool() || !requireTrusted.isBool())
        return std::nullopt;
    CertificateTrust::Board board;
    const QJsonObject pinObject = pins.toObject();
    for (auto pin = pinObject.constBegin(); pin != pinObject.constEnd(); ++pin) {
        if (!pin.value().isString())
            return std::nullopt;
        board.pins.insert(pin.key(), pin.value().toString());
    }
    board.publiclyTrusted = publiclyTrusted.toBool();
    board.requireTrusted = requireTrusted.toBool();
    return board;
}

} // namespace

CertificateTrust& CertificateTrust::shared()
{
    static CertificateTrust* const instance = [] {
        auto* made = new CertificateTrust(SharedSuite::shared()); // lives as long as the process
        // The first call may come from a worker thread, whose event loop may not last; on the
        // application's thread the queued didChange() is still delivered.
        if (QCoreApplication* application = QCoreApplication::instance())
            made->moveToThread(application->thread());
        return made;
    }();
    return *instance;
}

CertificateTrust::CertificateTrust(Defaults& defaults, QObject* parent)
    : QObject(parent)
    , defaults_(defaults)
{
    load();
}

void CertificateTrust::load()
{
    Defaults& standard = Defaults::standard();
    const QString key = QString::fromLatin1(storageKey);
    // Carries a value over from the standard defaults when another suite is in use. The test for
    // an existing value sits inside the modification, so a map already stored there is not
    // overwritten, even if it was written a moment before.
    if (&defaults_ != &standard && standard.contains(key)) {
        const QVariant old = standard.value(key);
        defaults_.modify(key, [&](const QVariant& stored) -> std::optional<QVariant> {
            if (stored.isValid())
                return std::nullopt;
            return old;
        });
    }
    standard.remove(QString::fromLatin1(legacyStorageKey));
    QMutexLocker locker(&lock_);
    // A value that is absent or doesn't decode counts as no boards.
    boards_ = decodeBoards(defaults_.dataValue(key)).value_or(BoardMap());
}

// SHA-256 over the DER form as colon-separated hex: 32 bytes become 64 digits and 31 colons.
// Stored pins are compared as text, so another format would make every known certificate look
// changed.
QString CertificateTrust::fingerprint(const QSslCertificate& certificate)
{
    const QByteArray digest = QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex(':'));
}

// Host "BBS" and port 992 give "bbs:992"; services on one host can so have different certificates.
QString CertificateTrust::pinKey(const QString& host, int port)
{
    return host.toLower() + u':' + QString::number(port);
}

// No value means the system's anchors, while an empty list means that no chain is trusted.
void CertificateTrust::setTrustAnchors(std::optional<QList<QSslCertificate>> anchors)
{
    QMutexLocker locker(&anchorsLock_);
    anchors_ = std::move(anchors);
}

bool CertificateTrust::isSystemTrusted(const QString& host, const QList<QSslCertificate>& chain) const
{
    if (chain.isEmpty())
        return false;
    std::optional<QList<QSslCertificate>> anchors;
    {
        // The list is copied under its lock and the lock let go, so a slow verification doesn't
        // hold up setTrustAnchors().
        QMutexLocker locker(&anchorsLock_);
        anchors = anchors_;
    }
    if (!anchors)
        return verifyChain(systemStore(), host, chain);
    const StorePtr store = storeOf(*anchors);
    return verifyChain(store.get(), host, chain);
}

// The block keeps a bare `this`, so the object has to outlive it; the one from shared() is never
// destroyed.
CertificateTrust::VerifyBlock CertificateTrust::verifyBlock(const QString& host, quint16 port)
{
    return [this, host, port](const QList<QSslCertificate>& chain) { return verify(host, port, chain); };
}

// Turns off Qt's own verification, so that a handshake with a self-signed certificate completes
// and can be judged by its pin. A request prepared here therefore needs its reply passed to
// handle().
void CertificateTrust::prepare(QNetworkRequest& request)
{
    QSslConfiguration configuration = request.sslConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    request.setSslConfiguration(configuration);
}

void CertificateTrust::handle(QNetworkReply* reply, bool allowFirstUse)
{
    // A redirect reaches another host on the same reply, so the host is read when the handshake is done.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [this, reply, allowFirstUse] {
        const QUrl url = reply->url();
        const int port = url.port(443);
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        // A value is a refusal. The reply is aborted, and the message remains available through
        // refusal().
        if (evaluate(url.host(), port, chain, allowFirstUse))
            reply->abort();
    });
}

bool CertificateTrust::verify(const QString& host, quint16 port, const QList<QSslCertificate>& chain)
{
    QElapsedTimer timer;
    timer.start();
    Log::debug([&] { return "[CertificateTrust] verify " + host.toStdString() + " start"; });
    const bool accepted = !evaluate(host, port, chain, true);
    Log::debug([&] {
        return "[CertificateTrust] verify " + host.toStdString() + " took "
            + QString::asprintf("%.2f", static_cast<double>(timer.nsecsElapsed()) / 1e9).toStdString() + "s";
    });
    return accepted;
}

// Returns nothing for acceptance and the message for a refusal. A trusted chain is accepted
// whatever is stored; otherwise the record for the host decides. With `allowFirstUse` off, an
// unknown host is not recorded, and without a trusted chain it is refused.
std::optional<QString> CertificateTrust::evaluate(
    const QString& host, int port, const QList<QSslCertificate>& chain, bool allowFirstUse)
{
    const QString h = host.toLower();
    // The chain check can take time; it runs before the lock.
    const bool trusted = isSystemTrusted(h, chain);

    QMutexLocker locker(&lock_);
    if (trusted) {
        apply([&](BoardMap& boards) {
            const auto record = boards.constFind(h);
            const bool known = record != boards.constEnd();
            // Writes only when there is something new. The fresh record drops earlier pins, and
            // its first flag makes evaluate() refuse any later certificate for this host that
            // isn't trusted.
            if ((known && !record->publiclyTrusted) || (!known && allowFirstUse)) {
                boards.insert(h, Board { {}, true, false });
                return true;
            }
            return false;
        });
        refusals_.remove(h);
        return std::nullopt;
    }

    // isSystemTrusted() answers false for an empty chain, so it arrives here and must be stopped
    // before first() is called.
    if (chain.isEmpty())
        return refuseLocked(h, sentence(h, noCertificateText));
    const QString presented = fingerprint(chain.first());
    const QString key = pinKey(h, port);
    const char* refusal = nullptr;
    // The order of the tests decides which refusal is given, and both flags come before the pins,
    // so a matching pin can't override them. Every refusing branch returns false, which leaves the
    // stored record as it was.
    apply([&](BoardMap& boards) {
        const auto record = boards.find(h);
        if (record == boards.end()) {
            if (!allowFirstUse) {
                refusal = notTrustedText;
                return false;
            }
            boards.insert(h, Board { { { key, presented } }, false, false });
            return true;
        }
        if (record->publiclyTrusted) {
            refusal = wasPubliclyTrustedText;
            return false;
        }
        if (record->requireTrusted) {
            refusal = requiresTrustedText;
            return false;
        }
        // A known port is settled here, with nothing to write whether it matches or not. Another
        // port of the same host falls through and gets its own pin: "bbs:992" on record doesn't
        // answer for "bbs:443".
        if (const auto pin = record->pins.constFind(key); pin != record->pins.constEnd()) {
            if (*pin != presented)
                refusal = pinDiffersText;
            return false;
        }
        record->pins.insert(key, presented);
        return true;
    });
    if (refusal)
        return refuseLocked(h, sentence(h, refusal));
    refusals_.remove(h);
    return std::nullopt;
}

// The caller holds lock_, since boards_ is replaced here. The step sees the map as stored at that
// moment, not the copy in memory, so entries saved by another writer survive; it returns whether
// it changed anything.
void CertificateTrust::apply(const Step& step)
{
    bool ran = false;
    bool changed = false;
    const bool written = defaults_.modify(
        QString::fromLatin1(storageKey), [&](const QVariant& stored) -> std::optional<QVariant> {
            // Tells a modification that never called back from one whose step declined to write,
            // since only the former needs the fallback below.
            ran = true;
            boards_ = decodeBoards(stored.toByteArray()).value_or(BoardMap());
            changed = step(boards_);
            if (!changed)
                return std::nullopt;
            return QVariant(encodeBoards(boards_));
        });
    if (!ran) {
        // The suite stayed locked by another writer: the judgement is still made, on the map as it is stored,
        // and a change it makes is not kept.
        boards_ = decodeBoards(defaults_.dataValue(QString::fromLatin1(storageKey))).value_or(BoardMap());
        changed = step(boards_);
    }
    if (!changed)
        return;
    if (!written)
        Log::debug("[CertificateTrust] Saving the board certificates failed");
    announceChange();
}

// The caller holds lock_, and the host is already in lower case, as refusal() looks it up that
// way.
QString CertificateTrust::refuseLocked(const QString& host, const QString& message)
{
    refusals_.insert(host, message);
    Log::debug(
        [&] { return "[CertificateTrust] Refused " + host.toStdString() + ": " + message.toStdString(); });
    return message;
}

// Queued, so that slots run later from this object's event loop: a direct emit would call them
// with lock_ held, and one that reads board() would block.
void CertificateTrust::announceChange()
{
    QMetaObject::invokeMethod(
        this, [this] { emit didChange(); }, Qt::QueuedConnection);
}

std::optional<QString> CertificateTrust::refusal(const QString& host) const
{
    QMutexLocker locker(&lock_);
    const auto found = refusals_.constFind(host.toLower());
    if (found == refusals_.constEnd())
        return std::nullopt;
    return *found;
}

void CertificateTrust::clearRefusal(const QString& host)
{
    QMutexLocker locker(&lock_);
    refusals_.remove(host.toLower());
}

std::optional<CertificateTrust::Board> CertificateTrust::board(const QString& host)
{
    QMutexLocker locker(&lock_);
    // Read afresh, so that a change saved by another process shows.
    boards_ = decodeBoards(defaults_.dataValue(QString::fromLatin1(storageKey))).value_or(BoardMap());
    const auto found = boards_.constFind(host.toLower());
    if (found == boards_.constEnd())
        return std::nullopt;
    return *found;
}

void CertificateTrust::setRequireTrusted(bool requireTrusted, const QString& host)
{
    const QString h = host.toLower();
    QMutexLocker locker(&lock_);
    apply([&](BoardMap& boards) {
        // An unknown host gets a record without pins, so the setting can be made before the first
        // connection. The step always reports a change, even for the same value.
        boards[h].requireTrusted = requireTrusted;
        return true;
    });
}

void CertificateTrust::forget(const QString& host)
{
    const QString h = host.toLower();
    QMutexLocker locker(&lock_);
    apply([&](BoardMap& boards) {
        // With the record gone, the next certificate is treated as a first use, on every port of
        // the host.
        boards.remove(h);
        return true;
    });
    refusals_.remove(h);
}

QList<std::pair<QString, CertificateTrust::Board>> CertificateTrust::allBoards()
{
    QMutexLocker locker(&lock_);
    boards_ = decodeBoards(defaults_.dataValue(QString::fromLatin1(storageKey))).value_or(BoardMap());
    QList<std::pair<QString, Board>> all;
    for (auto each = boards_.constBegin(); each != boards_.constEnd(); ++each) // QMap: ascending order
        all.append({ each.key(), each.value() });
    return all;
}

// One bad record rejects the whole map. Empty bytes are a parse error, so a value never stored
// gives nothing as well, which callers turn into an empty map.
std::optional<CertificateTrust::BoardMap> CertificateTrust::decodeBoards(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    BoardMap boards;
    const QJsonObject object = document.object();
    for (auto each = object.constBegin(); each != object.constEnd(); ++each) {
        std::optional<Board> board = decodeBoard(each.value());
        if (!board)
            return std::nullopt;
        boards.insert(each.key(), *board);
    }
    return boards;
}

// The keys and types must match what decodeBoard() demands: leaving out one flag would make the
// entire map unreadable at the next load.
QByteArray CertificateTrust::encodeBoards(const BoardMap& boards)
{
    QJsonObject object;
    for (auto each = boards.constBegin(); each != boards.constEnd(); ++each) {
        QJsonObject pins;
        for (auto pin = each->pins.constBegin(); pin != each->pins.constEnd(); ++pin)
            pins.insert(pin.key(), pin.value());
        object.insert(each.key(),
            QJsonObject { { QStringLiteral("pins"), pins },
                { QStringLiteral("publiclyTrusted"), each->publiclyTrusted },
                { QStringLiteral("requireTrusted"), each->requireTrusted } });
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace tavren
