#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSslCertificate>

class QNetworkReply;
class QNetworkRequest;
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tavren {

class Defaults;

// Decides whether a board's TLS certificate chain is accepted: chains the system trusts (the host is then
// remembered as publicly trusted), and self-signed certificates trusted on first use (their SHA-256 pinned
// per host and port).  Every refusal leaves a sentence for the user.  The records live under
// "boardCertificates" in the shared settings suite, which the application and the share program both write:
// every change re-reads the stored map under the suite's lock and applies only its own step.
//
// TLS sockets must complete the handshake without Qt's own verification (VerifyNone) and call `verify` with
// the peer chain on `encrypted()`, before any received byte is used.
class CertificateTrust : public QObject {
    Q_OBJECT

public:
    static constexpr const char* storageKey = "boardCertificates";
    static constexpr const char* legacyStorageKey = "com.tavren.client.trustedCerts";
    static constexpr const char* didChangeNotification = "CertificateTrust.didChange";

    struct Board {
        QMap<QString, QString> pins; // pin key "host:port" -> fingerprint
        bool publiclyTrusted = false;
        bool requireTrusted = false;
        friend bool operator==(const Board&, const Board&) = default;
    };

    using BoardMap = QMap<QString, Board>;
    // Given the presented chain (leaf first), true when it is accepted.
    using VerifyBlock = std::function<bool(const QList<QSslCertificate>& chain)>;

    // The process's instance, over SharedSuite::shared().
    static CertificateTrust& shared();

    // An instance over a settings object of the caller's, for tests and for programs with their own suite.
    explicit CertificateTrust(Defaults& defaults, QObject* parent = nullptr);

    // The Telnet client's check on `encrypted()`: first use allowed, the start and the time taken logged.
    // True when accepted.
    VerifyBlock verifyBlock(const QString& host, quint16 port);
    bool verify(const QString& host, quint16 port, const QList<QSslCertificate>& chain);

    // HTTPS requests (board logos, transfers, mail): the request goes out without Qt's own verification and
    // `handle` judges the reply's chain on `encrypted()`, before any byte of the body is read; a refusal
    // aborts the reply.  Transfers and logos pass first use allowed, the mail reader's pages do not.
    static void prepare(QNetworkRequest& request);
    void handle(QNetworkReply* reply, bool allowFirstUse);

    // The judgement: nothing when accepted, else the refusal message.
    std::optional<QString> evaluate(
        const QString& host, int port, const QList<QSslCertificate>& chain, bool allowFirstUse);

    std::optional<QString> refusal(const QString& host) const;
    // Forgets the host's last refusal, so that a new attempt shows only what happens to it.
    void clearRefusal(const QString& host);
    std::optional<Board> board(const QString& host);
    void setRequireTrusted(bool requireTrusted, const QString& host);
    void forget(const QString& host);
    QList<std::pair<QString, Board>> allBoards();

    // "aa:bb:…": SHA-256 of the certificate's DER, lower-case hex pairs joined by ":" (95 characters).
    static QString fingerprint(const QSslCertificate& certificate);
    static QString pinKey(const QString& host, int port);

    // Whether the system trusts the chain for the host name: the system CA bundle, or only the given anchors.
    bool isSystemTrusted(const QString& host, const QList<QSslCertificate>& chain) const;
    // Tests: trust only these anchors instead of the system bundle; nothing restores the system bundle.
    void setTrustAnchors(std::optional<QList<QSslCertificate>> anchors);

    static std::optional<BoardMap> decodeBoards(const QByteArray& json);
    static QByteArray encodeBoards(const BoardMap& boards);

signals:
    // Queued to this object's thread after every save ("CertificateTrust.didChange").
    void didChange();

private:
    using Step = std::function<bool(BoardMap& boards)>; // true when it changed the map

    void load();
    // Runs a step on the freshly read stored map under the lock and writes the map when the step changed it.
    void apply(const Step& step);
    QString refuseLocked(const QString& host, const QString& message);
    void announceChange();

    Defaults& defaults_;
    mutable QMutex lock_;
    BoardMap boards_;
    QHash<QString, QString> refusals_;
    mutable QMutex anchorsLock_;
    std::optional<QList<QSslCertificate>> anchors_;
};

} // namespace tavren
