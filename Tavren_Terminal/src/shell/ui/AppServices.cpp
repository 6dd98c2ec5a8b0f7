/*
 * Gives an incoming link to the current handler at once, or keeps links in arrival order until
 * taken.
 */
#include "shell/ui/AppServices.h"

namespace tavren {

void AppServices::deliverOrQueue(const QUrl& url)
{
    if (incomingLinkHandler)
        incomingLinkHandler(url);
    else
        pendingLinks.append(url);
}

QList<QUrl> AppServices::takePendingLinks()
{
    QList<QUrl> links;
    links.swap(pendingLinks);
    return links;
}

} // namespace tavren
