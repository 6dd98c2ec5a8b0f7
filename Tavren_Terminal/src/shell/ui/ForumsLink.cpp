/*
 * Reads a link from left to right, scheme, then host, then path, and gives up at the first part
 * that does not fit.
 */
#include "shell/ui/ForumsLink.h"

#include <QStringList>

namespace tavren {
namespace {

// Split before decoding, so that an encoded "/" stays inside its segment.
QStringList decodedPathComponents(const QUrl& url)
{
    QStringList components;
    // For /forum/a%2Fb/thread/7 the split gives four parts, and the second then decodes to "a/b".
    // Skipping empty parts drops the leading slash and any doubled ones.
    const QString encoded = url.path(QUrl::FullyEncoded);
    for (const QString& part : encoded.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        components.append(QUrl::fromPercentEncoding(part.toUtf8()));
    return components;
}

} // namespace

std::optional<ForumsLink> ForumsLink::fromUrl(const QUrl& url)
{
    if (url.scheme().toLower() != QLatin1String("tavren"))
        return std::nullopt;
    const QString host = url.host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return std::nullopt;
    const QStringList components = decodedPathComponents(url);
    if (components.size() < 4 || components[0] != QLatin1String("forum")
        || components[2] != QLatin1String("thread"))
        return std::nullopt;
    return ForumsLink { host.toLower(), components[1], components[3] };
}

} // namespace tavren
