#pragma once

#include "status/StatusServices.h"

namespace tavren {

class ChatNotifier;
class PushRegistrar;

// The status exchange's notification services made real: the chat notifier keeps the counts, the seen ids
// and the badge and shows the reply's notifications; the registrar gives each board's push payload; the push
// store keeps the unread counts for the push service.
class NotifierStatusNotifications final : public StatusNotifications {
public:
    NotifierStatusNotifications(ChatNotifier& notifier, PushRegistrar& registrar);

    // The standard status services with the process's notifier and registrar in place of the stand-ins.
    static StatusServices statusServices();

    void setUnreadChat(const Favorite& favorite, qint64 count) override;
    void updateDockBadge() override;
    std::optional<qint64> lastSeenNotificationID(const QUuid& favoriteID) override;
    void setLastSeenNotificationID(qint64 id, const QUuid& favoriteID) override;
    void notifyChatMessage(const QJsonObject& notification, const Favorite& favorite) override;
    void setMailCount(qint64 count, const QUuid& favoriteID) override;
    std::optional<PushRegistration> registrationPayload(const Favorite& favorite) override;

private:
    ChatNotifier& notifier_;
    PushRegistrar& registrar_;
};

} // namespace tavren
