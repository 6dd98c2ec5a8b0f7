/*
 * Checks an address's scheme and required parts before handing it to the desktop.
 */
#include "platform/ui/UrlOpener.h"

#include <QDesktopServices>

namespace tavren::UrlOpener {

bool isOpenable(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A mailto address has its recipient in the path, not a host, so "mailto:?subject=x" is
    // refused.
    if (scheme == QLatin1String("mailto"))
        return !url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool open(const QUrl& url)
{
    return isOpenable(url) && QDesktopServices::openUrl(url);
}

} // namespace tavren::UrlOpener
