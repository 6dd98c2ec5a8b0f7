#pragma once

#include "chat/ChatModel.h"
#include "chat/ChatNotifyPrefs.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tavren {

// One entry of a notification menu: Unmute, the mute submenu and its durations, the level submenu and its
// levels (the current one checked).
struct ChatNotificationItem {
    enum class Kind { unmute, mute, level, submenu };
    Kind kind = Kind::unmute;
    QString title;
    ChatMuteDuration duration = ChatMuteDuration::Forever; // of a mute item
    QString level; // the value a level item sends
    bool checked = false;
    QList<ChatNotificationItem> items; // of a submenu

    friend bool operator==(const ChatNotificationItem&, const ChatNotificationItem&) = default;
};

// The side panel's and the conversation header's decisions about notifications and rooms, from the
// session's preferences (keyed by lower-case target) and what is on view.
struct ChatNotificationModel {
    using Prefs = QHash<QString, ChatNotifyPref>;

    // Its preference's muteUntil lies after `now`.
    static bool isMuted(const Prefs& prefs, const QString& target, const QDateTime& now);
    // The level the preference holds, "default" without one.
    static QString currentLevel(const Prefs& prefs, const QString& target);
    static QList<ChatNotificationItem> menu(const Prefs& prefs, const QString& target, const QDateTime& now);

    // "bell.slash" when the target or the board is muted, "bell" when it notifies of nothing, else
    // "bell.fill".
    static QString bellSymbol(const Prefs& prefs, const QString& target, const QDateTime& now);
    // At the end of a room or conversation row: only the target's own mute, or a room that notifies.
    static std::optional<QString> rowStatusSymbol(
        const Prefs& prefs, const QString& target, const QDateTime& now);
    // The earliest mute that is still running, when the panel must be drawn again.
    static std::optional<QDateTime> nextMuteEnd(const Prefs& prefs, const QDateTime& now);

    // "@" + the person on view, else "#" + the room, else none.
    static std::optional<QString> notificationTarget(
        const std::optional<QString>& viewingDMUser, const std::optional<QString>& chatChannelName);
    // The header's line: "Direct message with " + name, else the room's topic, else empty.
    static QString headerText(
        const std::optional<QString>& viewingDMUser, const std::optional<QString>& topic);

    // What a click on a room sends: "/back" when a direct message is on view, then "/join #room" unless
    // the room is the one on view.
    static QStringList openChannelCommands(const QString& room, const std::optional<QString>& viewingDMUser,
        const std::optional<QString>& chatChannelName);
    static bool isCurrentRoom(const QString& room, const std::optional<QString>& viewingDMUser,
        const std::optional<QString>& chatChannelName);
    static bool showsUnreadDot(const ChatChannelInfo& room, const std::optional<QString>& viewingDMUser,
        const std::optional<QString>& chatChannelName);
};

} // namespace tavren
