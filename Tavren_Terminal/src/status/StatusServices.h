#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace tavren {

struct Favorite;

// What the status exchange and the monitor need of the notifications, settings and chat subsystems, and no
// more.  The application gives the real services; until they exist, `StatusServices::standard()` stands in.
class StatusNotifications {
public:
    struct PushRegistration {
        QString handle;
        QString key;
    };

    virtual ~StatusNotifications() = default;
    // The board's unread chat count for the badge (the chat notifier's map and the push store's copy).
    virtual void setUnreadChat(const Favorite& favorite, qint64 count) = 0;
    virtual void updateDockBadge() = 0;
    virtual std::optional<qint64> lastSeenNotificationID(const QUuid& favoriteID) = 0;
    virtual void setLastSeenNotificationID(qint64 id, const QUuid& favoriteID) = 0;
    // One notification object of the status reply, shown as a local chat notification.
    virtual void notifyChatMessage(const QJsonObject& notification, const Favorite& favorite) = 0;
    virtual void setMailCount(qint64 count, const QUuid& favoriteID) = 0;
    // The board's push registration for the request, or none when notifications are off or it is muted.
    virtual std::optional<PushRegistration> registrationPayload(const Favorite& favorite) = 0;
};

class StatusSettings {
public:
    virtual ~StatusSettings() = default;
    // The user's chosen avatar ("myAvatar"), none when unset.
    virtual std::optional<QString> myAvatar() = 0;
    // Adopts the board's idea of the user's avatar when the user has chosen none.
    virtual void adoptBoardAvatarIfUnset(const QString& name) = 0;
};

class StatusChat {
public:
    virtual ~StatusChat() = default;
    // Records the conversation as closed in the board's closed-conversation store (the current time when
    // `at` is none).
    virtual void markDMClosed(
        const QString& user, const std::optional<QDateTime>& at, const QString& boardKey)
        = 0;
};

struct StatusServices {
    std::shared_ptr<StatusNotifications> notifications;
    std::shared_ptr<StatusSettings> settings;
    std::shared_ptr<StatusChat> chat;

    // Services that do nothing: no notification shown, no cursor kept, no avatar, no conversation closed.
    static StatusServices inactive();
    // The stand-ins until the real services exist: inactive, except for the user's avatar, which is read
    // from "myAvatar" in the user settings and takes a board's sprite while the user has chosen none.
    static StatusServices standard();
};

} // namespace tavren
