/*
 * Ties a network reply's TLS handshakes to the certificate judge, telling it whether the host is
 * the board's own and may be pinned on first use. A request goes through prepare before it is
 * sent, and its reply through watch before the handshake completes. Host comparison rests on one
 * normalized form, shared by names and addresses.
 */
#include "transfers/BoardTrustDelegate.h"

#include "connections/CertificateTrust.h"

#include <QHostAddress>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace tavren {

BoardTrustDelegate::BoardTrustDelegate(QString boardHost, CertificateTrust* trust)
    : boardHost_(std::move(boardHost))
    , trust_(trust)
{
}

CertificateTrust& BoardTrustDelegate::trust() const
{
    return trust_ ? *trust_ : CertificateTrust::shared();
}

QString BoardTrustDelegate::normalizedHost(const QString& host)
{
    QString h = host.trimmed().toLower();
    if (h.startsWith(u'[') && h.endsWith(u']'))
        h = h.mid(1, h.size() - 2);
    while (h.endsWith(u'.'))
        h.chop(1);
    return h;
}

bool BoardTrustDelegate::isSameHost(const QString& a, const QString& b)
{
    const QString first = normalizedHost(a);
    const QString second = normalizedHost(b);
    // Without this, an empty board host would match an empty URL host and permit first-use
    // pinning.
    if (first.isEmpty() || second.isEmpty())
        return false;
    const QHostAddress firstAddress(first);
    const QHostAddress secondAddress(second);
    if (!firstAddress.isNull() && !secondAddress.isNull())
        return firstAddress.isEqual(secondAddress, QHostAddress::TolerantConversion);
    return first == second;
}

bool BoardTrustDelegate::allowsFirstUse(const QString& host) const
{
    return isSameHost(boardHost_, host);
}

void BoardTrustDelegate::prepare(QNetworkRequest& request)
{
    CertificateTrust::prepare(request);
}

std::optional<QString> BoardTrustDelegate::judge(
    const QString& host, int port, const QList<QSslCertificate>& chain) const
{
    return trust().evaluate(host, port, chain, allowsFirstUse(host));
}

// The handler copies the delegate, so the delegate may go before the reply; a judge given by
// pointer must outlive the reply.
void BoardTrustDelegate::watch(QNetworkReply* reply) const
{
    // The host is read when the handshake is done: a redirect reaches another server on the same reply.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [delegate = *this, reply] {
        // A URL without a port is judged as port 443.
        const QUrl url = reply->url();
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        if (delegate.judge(url.host(), url.port(443), chain))
            reply->abort();
    });
}

} // namespace tavren
