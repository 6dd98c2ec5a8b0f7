#pragma once

#include "notifications/PushStore.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tavren {

// One notification to show now.  The identifier names it: a second request with the same identifier
// replaces the first on screen instead of adding another.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body; // plain text; the centre escapes it for servers that read markup
    QString threadIdentifier;
    std::optional<NotificationSound> sound;
    QVariantMap userInfo;
};

// How a notification that arrives while the application runs is shown: banner, list and sound together,
// or not at all.
enum class Presentation { hidden, bannerListAndSound };

// Decides what the centre shows and hears what the user clicked.  Each completion is called exactly once.
class NotificationCenterDelegate {
public:
    virtual ~NotificationCenterDelegate() = default;
    virtual void willPresent(const NotificationRequest& request, std::function<void(Presentation)> completion)
        = 0;
    // The user clicked the notification whose user info is given.
    virtual void didReceive(const QVariantMap& userInfo, std::function<void()> completion) = 0;
};

// The desktop's notification service, as the notifier uses it.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    virtual void setDelegate(NotificationCenterDelegate* delegate) = 0;
    // Desktop notification servers ask nobody's leave; kept for the call sites that expect to ask.
    virtual void requestAuthorization() { }
    virtual void add(const NotificationRequest& request) = 0;
};

// The count on the application's launcher icon: a label, or none.
class DockBadge {
public:
    virtual ~DockBadge() = default;
    virtual void setBadgeLabel(const std::optional<QString>& label) = 0;
};

} // namespace tavren
