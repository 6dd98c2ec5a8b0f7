/*
 * Passes the status exchange's calls on to the chat notifier and the push registrar, and turns
 * their answers into the exchange's own types. It keeps no state beyond two references, so both
 * objects must outlive it. The unread count is the one value written to two places, the notifier
 * and the push store.
 */
#include "notifications/NotifierStatusNotifications.h"

#include "favorites/Favorite.h"
#include "notifications/ChatNotifier.h"
#include "notifications/PushRegistrar.h"
#include "notifications/PushStore.h"

namespace tavren {

NotifierStatusNotifications::NotifierStatusNotifications(ChatNotifier& notifier, PushRegistrar& registrar)
    : notifier_(notifier)
    , registrar_(registrar)
{
}

StatusServices NotifierStatusNotifications::statusServices()
{
    StatusServices services = StatusServices::standard();
    services.notifications
        = std::make_shared<NotifierStatusNotifications>(ChatNotifier::shared(), PushRegistrar::shared());
    return services;
}

void NotifierStatusNotifications::setUnreadChat(const Favorite& favorite, qint64 count)
{
    // The board's number, clamped before the dock badge sums it as the push store does.
    const qint64 clamped = PushStore::clampUnread(count);
    // Both get the same clamped number, so the badge's total and the stored count start from equal
    // values.
    notifier_.setUnread(clamped, favorite.id);
    PushStore::setUnread(clamped, favorite.id);
}

void NotifierStatusNotifications::updateDockBadge()
{
    notifier_.updateDockBadge();
}

std::optional<qint64> NotifierStatusNotifications::lastSeenNotificationID(const QUuid& favoriteID)
{
    return notifier_.lastSeenNotificationID(favoriteID);
}

void NotifierStatusNotifications::setLastSeenNotificationID(qint64 id, const QUuid& favoriteID)
{
    notifier_.setLastSeenNotificationID(id, favoriteID);
}

void NotifierStatusNotifications::notifyChatMessage(const QJsonObject& notification, const Favorite& favorite)
{
    notifier_.notifyChatMessage(notification, ChatBoard::of(favorite));
}

void NotifierStatusNotifications::setMailCount(qint64 count, const QUuid& favoriteID)
{
    notifier_.setMailCount(count, favoriteID);
}

// Asking is not a pure read: with no handle yet, the registrar may queue a request for one and
// answer nothing, and a later call then finds the stored handle.
std::optional<StatusNotifications::PushRegistration> NotifierStatusNotifications::registrationPayload(
    const Favorite& favorite)
{
    const std::optional<QJsonObject> payload = registrar_.registrationPayload(favorite);
    if (!payload)
        return std::nullopt;
    return PushRegistration { payload->value(QLatin1String("handle")).toString(),
        payload->value(QLatin1String("key")).toString() };
}

} // namespace tavren
