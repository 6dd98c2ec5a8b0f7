/*
 * A test double standing in for three service interfaces, with a builder for a board to use with
 * it. A test presets the answers in public fields, runs the code under test, then reads from the
 * same object what it was told. `lastSeen` works both ways: the setter writes the map the getter
 * reads, so a stored value comes back on the next query.
 */
#pragma once

#include "favorites/Favorite.h"
#include "platform/Scheduler.h"
#include "status/StatusProbe.h"
#include "status/StatusServices.h"

#include <QJsonObject>
#include <QObject>

#include <map>
#include <memory>
#include <vector>

namespace tavren::test {

// Records what the probe and the monitor hand to the notifications, settings and chat services.
class RecordingServices final : public StatusNotifications, public StatusSettings, public StatusChat {
public:
    StatusServices services(const std::shared_ptr<RecordingServices>& self) const
    {
        // One object fills all three slots, so `self` has to point to this very object for its
        // fields to see the calls.
        return { self, self, self };
    }

    void setUnreadChat(const Favorite& favorite, qint64 count) override { unreadChat[favorite.id] = count; }
    void updateDockBadge() override { ++badgeUpdates; }
    std::optional<qint64> lastSeenNotificationID(const QUuid& id) override
    {
        const auto found = lastSeen.find(id);
        // An id without an entry gives nullopt, which a caller can tell from a stored 0.
        return found == lastSeen.end() ? std::nullopt : std::optional(found->second);
    }
    void setLastSeenNotificationID(qint64 value, const QUuid& id) override { lastSeen[id] = value; }
    void notifyChatMessage(const QJsonObject& notification, const Favorite&) override
    {
        // A missing or non-numeric "id" is recorded as 0, because toInteger falls back to 0.
        shown.push_back(notification.value("id").toInteger());
    }
    void setMailCount(qint64 count, const QUuid& id) override { mailCounts.push_back({ id, count }); }
    std::optional<PushRegistration> registrationPayload(const Favorite&) override { return push; }

    std::optional<QString> myAvatar() override { return avatar; }
    void adoptBoardAvatarIfUnset(const QString& name) override { adopted.push_back(name); }

    void markDMClosed(
        const QString& user, const std::optional<QDateTime>& at, const QString& boardKey) override
    {
        closed.push_back({ user, at, boardKey });
    }

    struct Closed {
        QString user;
        std::optional<QDateTime> at;
        QString boardKey;
    };

    std::map<QUuid, qint64> unreadChat;
    int badgeUpdates = 0;
    std::map<QUuid, qint64> lastSeen;
    std::vector<qint64> shown;
    std::vector<std::pair<QUuid, qint64>> mailCounts;
    std::optional<PushRegistration> push;
    std::optional<QString> avatar;
    std::vector<QString> adopted;
    std::vector<Closed> closed;
};

inline Favorite tavrenBoard(const QString& host, qint64 port, bool tls = false)
{
    Favorite favorite;
    // A fresh id on each call keeps two boards with the same host and port apart in the maps keyed
    // by id.
    favorite.id = QUuid::createUuid();
    favorite.name = QStringLiteral("Tavren Hall");
    favorite.host = host;
    favorite.port = port;
    favorite.usesTLS = tls;
    favorite.isTavren = true;
    favorite.connectionProtocol = tls ? ConnectionProtocol::telnetTLS : ConnectionProtocol::telnet;
    favorite.username = QStringLiteral("ann");
    return favorite;
}

} // namespace tavren::test
