#include "chat/BoardUrl.h"

#include <QHostAddress>

namespace tavren {

std::optional<QUrl> resolveBoardUrl(const QString& text, const QString& boardHost)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return std::nullopt;
    const QString host = url.host().toLower();
    const QHostAddress address(host);
    const bool isLoopback = host == u"localhost" || (!address.isNull() && address.isLoopback());
    if (!boardHost.isEmpty() && isLoopback) {
        // QUrl brackets an IPv6 host itself; the stored host may already carry brackets.
        QString replacement = boardHost;
        if (replacement.startsWith(u'[') && replacement.endsWith(u']'))
            replacement = replacement.sliced(1, replacement.size() - 2);
        url.setHost(replacement);
        if (!url.isValid())
            return std::nullopt;
    }
    return url;
}

QString loggableUrl(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace tavren
