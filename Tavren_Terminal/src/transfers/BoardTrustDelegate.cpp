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

bool BoardTrustDelegate::allowsFirstUse(const QString& host) const
{
    const QString board = normalizedHost(boardHost_);
    const QString asked = normalizedHost(host);
    if (board.isEmpty() || asked.isEmpty())
        return false;
    const QHostAddress boardAddress(board);
    const QHostAddress askedAddress(asked);
    if (!boardAddress.isNull() && !askedAddress.isNull())
        return boardAddress.isEqual(askedAddress, QHostAddress::TolerantConversion);
    return board == asked;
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

void BoardTrustDelegate::watch(QNetworkReply* reply) const
{
    // The host is read when the handshake is done: a redirect reaches another server on the same reply.
    QObject::connect(reply, &QNetworkReply::encrypted, reply, [delegate = *this, reply] {
        const QUrl url = reply->url();
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        if (delegate.judge(url.host(), url.port(443), chain))
            reply->abort();
    });
}

} // namespace tavren
