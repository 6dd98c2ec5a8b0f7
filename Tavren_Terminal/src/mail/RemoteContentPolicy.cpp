/*
 * Decides whether a shown message may fetch an address, from the user's permission, the board's
 * own attachment addresses and the verdicts recorded per host. decide only reads this state: on
 * checkFirst the caller has the host judged, passes the result to record and asks again.
 * Permission is tested before the host, so an address the user has not asked for causes no
 * look-up.
 */
#include "mail/RemoteContentPolicy.h"

#include "transfers/BoardTrustDelegate.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

bool isWeb(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http"_s || scheme == u"https"_s;
}

QUrl comparable(const QUrl& url)
{
    return url.adjusted(QUrl::NormalizePathSegments | QUrl::StripTrailingSlash);
}

} // namespace

RemoteContentPolicy::RemoteContentPolicy(QString boardHost)
    : boardHost_(std::move(boardHost))
{
}

void RemoteContentPolicy::setOwnUrls(const QList<QUrl>& urls)
{
    ownUrls_.clear();
    for (const QUrl& url : urls)
        if (isWeb(url))
            ownUrls_.insert(comparable(url));
}

QString RemoteContentPolicy::hostKey(const QString& host)
{
    // Reading and recording verdicts must share this key, or a judged host would keep answering
    // checkFirst.
    return BoardTrustDelegate::normalizedHost(host);
}

bool RemoteContentPolicy::isJudged(const QString& host) const
{
    return verdicts_.contains(hostKey(host));
}

void RemoteContentPolicy::record(const QString& host, BoardAddressCheck::Verdict verdict)
{
    verdicts_.insert(hostKey(host), verdict);
}

RemoteContentPolicy::Decision RemoteContentPolicy::decide(const QUrl& url) const
{
    if (!isWeb(url))
        return Decision::refused;
    // Being an own address skips only the question to the user; its host is still judged below.
    if (!remoteAllowed_ && !ownUrls_.contains(comparable(url)))
        return Decision::askFirst;
    const QString host = url.host();
    if (host.isEmpty())
        return Decision::refused;
    // Spelt as this computer or as an address: judged here and now, no look-up needed.
    if (BoardAddressCheck::isDecidedWithoutLookup(host)) {
        const QHostAddress address(BoardTrustDelegate::normalizedHost(host));
        // A host spelt as a name gives a null address, so judge gets an empty list.
        const QList<QHostAddress> addresses
            = address.isNull() ? QList<QHostAddress>() : QList<QHostAddress> { address };
        return BoardAddressCheck::judge(host, boardHost_, addresses) == BoardAddressCheck::Verdict::allowed
            ? Decision::load
            : Decision::refused;
    }
    const auto verdict = verdicts_.constFind(hostKey(host));
    if (verdict == verdicts_.cend())
        return Decision::checkFirst;
    return *verdict == BoardAddressCheck::Verdict::allowed ? Decision::load : Decision::refused;
}

} // namespace tavren
