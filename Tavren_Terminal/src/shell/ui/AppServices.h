#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace tavren {

// The process-wide values (one set, owned by the application) every window hands its actions to, touched on
// the main thread only.  The opener and the link handler always hold the actions of the window shown last;
// links that arrive before any window has been shown wait in `pendingLinks`.
struct AppServices {
    std::function<void()> favoritesOpener;
    std::function<void(const QUrl&)> incomingLinkHandler;
    QList<QUrl> pendingLinks;
    // The window whose actions the opener and handler hold.
    QPointer<QWidget> registeredBy;

    // Hands the link to the handler, or queues it while there is none.
    void deliverOrQueue(const QUrl& url);
    QList<QUrl> takePendingLinks();
};

} // namespace tavren
