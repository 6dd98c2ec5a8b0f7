/*
 * Builds two ready-made sets of services from small classes private to this file. inactive() fills
 * all three slots with objects that do nothing or answer none, and standard() takes that set and
 * replaces only the settings, so that the user's avatar is really read and stored.
 */
#include "status/StatusServices.h"

#include "platform/Defaults.h"
#include "settings/MyAvatar.h"

namespace tavren {

namespace {

class InactiveNotifications final : public StatusNotifications {
public:
    void setUnreadChat(const Favorite&, qint64) override { }
    void updateDockBadge() override { }
    // Stays none even after an id has been set, because the setter below drops it.
    std::optional<qint64> lastSeenNotificationID(const QUuid&) override { return std::nullopt; }
    void setLastSeenNotificationID(qint64, const QUuid&) override { }
    void notifyChatMessage(const QJsonObject&, const Favorite&) override { }
    void setMailCount(qint64, const QUuid&) override { }
    std::optional<PushRegistration> registrationPayload(const Favorite&) override { return std::nullopt; }
};

class InactiveSettings final : public StatusSettings {
public:
    std::optional<QString> myAvatar() override { return std::nullopt; }
    void adoptBoardAvatarIfUnset(const QString&) override { }
};

class UserDefaultsSettings final : public StatusSettings {
public:
    // The class keeps no copy of the avatar; both methods go to the standard settings on each
    // call.
    std::optional<QString> myAvatar() override { return MyAvatar::stored(Defaults::standard()); }
    void adoptBoardAvatarIfUnset(const QString& name) override
    {
        MyAvatar::adoptBoardAvatarIfUnset(Defaults::standard(), name);
    }
};

class InactiveChat final : public StatusChat {
public:
    void markDMClosed(const QString&, const std::optional<QDateTime>&, const QString&) override { }
};

} // namespace

StatusServices StatusServices::standard()
{
    // Starting from the full inactive set leaves no pointer null, whichever slots are replaced
    // afterwards.
    StatusServices services = inactive();
    services.settings = std::make_shared<UserDefaultsSettings>();
    return services;
}

StatusServices StatusServices::inactive()
{
    return { std::make_shared<InactiveNotifications>(), std::make_shared<InactiveSettings>(),
        std::make_shared<InactiveChat>() };
}

} // namespace tavren
