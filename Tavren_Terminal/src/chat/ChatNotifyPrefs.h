#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// The notification preference of one chat target ("#room", "@user" or "board").
struct ChatNotifyPref {
    QString level; // "default", "all", "mentions" or "nothing", as the board sends it
    std::optional<QDateTime> muteUntil;
    friend bool operator==(const ChatNotifyPref&, const ChatNotifyPref&) = default;
};

// The board's "prefs" list keyed by lower-case target: "target" required, "level" default "default",
// "muteUntil" "forever" (far future) or an internet date-time; a later item replaces an earlier one.
QHash<QString, ChatNotifyPref> applyNotifyPrefs(const QList<QJsonObject>& items);
// The target's own level unless "default"; else "all" for "@"; else the board's unless "default"; else
// "nothing".
QString effectiveNotifyLevel(const QHash<QString, ChatNotifyPref>& prefs, const QString& target);

// Only the entry under the key "board" (compared exactly): what a room inherits when it has no level of its
// own.
QHash<QString, ChatNotifyPref> boardWideNotifyPrefs(const QHash<QString, ChatNotifyPref>& prefs);

enum class ChatMuteDuration { Minutes15, Hour1, Hours3, Hours8, Hours24, Forever };
// " 15m", " 1h", " 3h", " 8h", " 24h", " forever": what follows the target in "/mute".
QString muteSuffix(ChatMuteDuration duration);

// One item of the mute submenu.
struct ChatMuteItem {
    ChatMuteDuration duration;
    QString label;
};
// "For 15 Minutes" … "Until I Turn It Back On", in menu order.
const QList<ChatMuteItem>& chatMuteItems();
// "/mute " + target + suffix: what the item sends for a target ("board", "#room", "@user").
QString muteCommand(const QString& target, ChatMuteDuration duration);

// One entry of a notification level menu: the value sent with "/notify" and its label.
struct NotifyLevelChoice {
    QString value;
    QString label;
    friend bool operator==(const NotifyLevelChoice&, const NotifyLevelChoice&) = default;
};
// The levels a target offers, in menu order.  For "board", "Nothing" is the value "default".  A room's
// "Default (…)" names the level the board preference gives it.
QList<NotifyLevelChoice> notifyLevelChoices(
    const QHash<QString, ChatNotifyPref>& prefs, const QString& target);

} // namespace tavren
