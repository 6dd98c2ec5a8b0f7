/*
 * Leaves scheme, host, port and path of an address for logging.
 */
#include "chat/BoardUrl.h"

namespace tavren {

QString loggableUrl(const QUrl& url)
{
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace tavren
