#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>

#include <optional>

class QNetworkReply;
class QNetworkRequest;

namespace tavren {

class CertificateTrust;

// Judges the TLS certificate of every HTTPS reply that talks to a board by the same per-board pinning rules
// as the board's Telnet-over-TLS connection (`CertificateTrust`), before any byte of the body is used.  It
// makes no decision of its own beyond one: a self-signed certificate may be pinned on first use only for the
// board's own host; any other host that a board names needs a pin already or a chain the system trusts, so
// that a board cannot make us pin a certificate for somebody else's server.
//
// Only the TLS handshake is judged.  Other authentication (an HTTP 401, a client certificate) keeps Qt's
// default behaviour.  Safe to use from any thread; it keeps no state beyond the two values it is made with.
class BoardTrustDelegate {
public:
    // `boardHost`: the host of the board connection (empty when there is none: nothing is pinned on first
    // use then).  `trust`: the judge; the process's `CertificateTrust::shared()` when none is given.
    explicit BoardTrustDelegate(QString boardHost = {}, CertificateTrust* trust = nullptr);

    const QString& boardHost() const { return boardHost_; }
    CertificateTrust& trust() const;

    // Whether a certificate of `host` may be pinned on first use: the host is the board's own (names
    // compared without letter case or a trailing dot, addresses by value).
    bool allowsFirstUse(const QString& host) const;

    // Readies a request for `watch`: Qt's own verification is off, so the chain reaches the judge.
    static void prepare(QNetworkRequest& request);

    // Judges the reply's chain at every handshake (a redirect to another server included); a refusal aborts
    // the reply, which then ends with OperationCanceledError, and `CertificateTrust::refusal` holds the text.
    void watch(QNetworkReply* reply) const;

    // One judgement: nothing when accepted, else the refusal sentence.
    std::optional<QString> judge(const QString& host, int port, const QList<QSslCertificate>& chain) const;

    // A host name in the form it is compared in: lower case, no trailing dot, no brackets around an address.
    static QString normalizedHost(const QString& host);
    // Whether two hosts are the same: names compared in their normalized form, addresses by value; an empty
    // host is nobody's.
    static bool isSameHost(const QString& a, const QString& b);

private:
    QString boardHost_;
    CertificateTrust* trust_;
};

} // namespace tavren
