/*
 * Decides whether a URL's host may be contacted, from its spelling, the board's host and the
 * addresses it resolves to. A literal address or loopback name is judged directly, while other
 * names go through the look-up first; both paths end in the same static decision and deliver it
 * through the context's event loop. The object holds only the board's host and the look-up
 * function, and a check changes neither.
 */
#include "transfers/BoardAddressCheck.h"

#include "transfers/BoardTrustDelegate.h"

#include <QHostInfo>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace tavren {

BoardAddressCheck::Lookup BoardAddressCheck::systemLookup()
{
    return [](const QString& host, QObject* context, Done done) {
        // Passing the context lets Qt drop the answer once that object is destroyed. A failed
        // look-up becomes an empty list, which judge reports as notFound.
        QHostInfo::lookupHost(host, context, [done = std::move(done)](const QHostInfo& info) {
            done(info.error() == QHostInfo::NoError ? info.addresses() : QList<QHostAddress>());
        });
    };
}

BoardAddressCheck::BoardAddressCheck(QString boardHost, Lookup lookup)
    : boardHost_(std::move(boardHost))
    , lookup_(lookup ? std::move(lookup) : systemLookup())
{
}

bool BoardAddressCheck::isLoopbackName(const QString& host)
{
    const QString h = BoardTrustDelegate::normalizedHost(host);
    if (h == u"localhost" || h.endsWith(u".localhost"))
        return true;
    const QHostAddress address(h);
    return !address.isNull() && isLoopbackAddress(address);
}

bool BoardAddressCheck::isLoopbackAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4)
        return (v4 >> 24) == 127 || v4 == 0;
    return address.isLoopback() || address.isEqual(QHostAddress(QHostAddress::AnyIPv6));
}

bool BoardAddressCheck::isDecidedWithoutLookup(const QString& host)
{
    return isLoopbackName(host) || !QHostAddress(BoardTrustDelegate::normalizedHost(host)).isNull();
}

BoardAddressCheck::Verdict BoardAddressCheck::judge(
    const QString& host, const QString& boardHost, const QList<QHostAddress>& addresses)
{
    if (isLoopbackName(boardHost) && BoardTrustDelegate::isSameHost(host, boardHost))
        return Verdict::allowed;
    // Must precede the empty-list test: check passes no addresses for "localhost", which would
    // otherwise come out as notFound.
    if (isLoopbackName(host))
        return Verdict::leadsHere;
    if (addresses.isEmpty())
        return Verdict::notFound;
    // One address of this computer among several is enough: the connection may try it.
    for (const QHostAddress& address : addresses)
        if (isLoopbackAddress(address))
            return Verdict::leadsHere;
    return Verdict::allowed;
}

void BoardAddressCheck::check(const QUrl& url, QObject* context, std::function<void(Verdict)> done) const
{
    const QString host = url.host();
    if (isDecidedWithoutLookup(host)) {
        const QHostAddress address(BoardTrustDelegate::normalizedHost(host));
        const QList<QHostAddress> addresses
            = address.isNull() ? QList<QHostAddress>() : QList<QHostAddress> { address };
        QMetaObject::invokeMethod(
            context,
            [host, board = boardHost_, addresses, done = std::move(done)] {
                done(judge(host, board, addresses));
            },
            Qt::QueuedConnection);
        return;
    }
    // A look-up that answers at once still answers from the event loop.
    QPointer<QObject> guard(context);
    // The guard covers a look-up that answers after the context is gone; the queued call covers a
    // context destroyed before delivery.
    lookup_(host, context,
        [guard, host, board = boardHost_, done = std::move(done)](const QList<QHostAddress>& found) {
            if (guard)
                QMetaObject::invokeMethod(
                    guard.data(), [=] { done(judge(host, board, found)); }, Qt::QueuedConnection);
        });
}

QString BoardAddressCheck::refusalText(Verdict verdict, const QString& host)
{
    // Every verdict except notFound gets the sentence below, allowed included, so ask for a text
    // only after a refusal.
    if (verdict == Verdict::notFound)
        return QStringLiteral("Couldn't find the server %1. Check the network connection and try again.")
            .arg(host);
    return QStringLiteral(
        "%1 leads to this computer, not to the board, so Tavren Terminal didn't connect to it.")
        .arg(host);
}

QString BoardAddressCheck::redirectRefusalText(Verdict verdict, const QString& host)
{
    if (verdict == Verdict::notFound)
        return QStringLiteral("The board sent the transfer on to %1, a server that couldn't be found.")
            .arg(host);
    return QStringLiteral("The board sent the transfer on to %1, which leads to this computer, so Tavren "
                          "Terminal didn't follow it.")
        .arg(host);
}

} // namespace tavren
