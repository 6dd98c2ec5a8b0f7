#pragma once

#include "connections/KeychainHelper.h"
#include "favorites/Favorite.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

// What the application state needs of the board status monitor: telling it which board views are open,
// passing on chat read reports and asking for refreshes.  The monitor derives from it; tests use a fake.
//
// Main thread only.  `statusChanged` follows every change of the monitor's published state.
class StatusMonitoring : public QObject {
    Q_OBJECT

public:
    // The board views whose unread counts the monitor hides while they are open, in this order.
    enum class View { messages, mail, chat };

    // The login to probe a board with, or nothing when none is stored.
    using LoginLookup = std::function<std::optional<KeychainHelper::Login>(const Favorite&)>;

    using QObject::QObject;
    ~StatusMonitoring() override;

    // From now on the board's status reports the view's counts as zero.
    virtual void setViewOpen(View view, const QUuid& favoriteID) = 0;
    // Removes the view from the board's set of open views, if the board has such a set.
    virtual void removeOpenView(View view, const QUuid& favoriteID) = 0;
    // The user has read a room (`room` given) or a direct conversation (`partner` given).
    virtual void markChatSeen(
        const QUuid& favoriteID, const std::optional<QString>& room, const std::optional<QString>& partner)
        = 0;
    // Starts a status exchange for each eligible board of the list and returns at once; `logins` finds the
    // login to use for each.
    virtual void refresh(const QList<Favorite>& favorites, const LoginLookup& logins) = 0;

signals:
    void statusChanged();
};

} // namespace tavren
