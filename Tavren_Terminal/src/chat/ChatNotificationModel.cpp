/*
 * Decides what the notification menus, bell symbols and room rows show, working only from the
 * arguments it is given. Preferences are looked up through one helper that lower-cases the target,
 * and the mute checks build on that lookup. The current time is always passed in, so the same
 * arguments give the same answer. A mute ends by the passing of time and not by a change in the
 * preferences, so a display has to be worked out again at the moment nextMuteEnd gives. The
 * remaining functions turn the conversation and room on view into a target, a header line or the
 * commands to send.
 */
#include "chat/ChatNotificationModel.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Lower-casing matches the way applyNotifyPrefs stores its keys, so "#Lobby" finds "#lobby". The
// result points into `prefs` and is valid only while that hash is left unchanged; null means the
// target has no preference.
const ChatNotifyPref* prefFor(const ChatNotificationModel::Prefs& prefs, const QString& target)
{
    const auto found = prefs.constFind(target.toLower());
    return found == prefs.constEnd() ? nullptr : &*found;
}

QString muteTitle(const QString& target)
{
    if (target == u"board")
        return u"Mute Board"_s;
    return target.startsWith(u'@') ? u"Mute Conversation"_s : u"Mute Channel"_s;
}

} // namespace

bool ChatNotificationModel::isMuted(const Prefs& prefs, const QString& target, const QDateTime& now)
{
    const ChatNotifyPref* pref = prefFor(prefs, target);
    // The comparison is strict, so a mute that ends exactly at `now` has already ended.
    return pref && pref->muteUntil && *pref->muteUntil > now;
}

QString ChatNotificationModel::currentLevel(const Prefs& prefs, const QString& target)
{
    const ChatNotifyPref* pref = prefFor(prefs, target);
    return pref ? pref->level : u"default"_s;
}

// Builds two entries: Unmute or the mute submenu, depending on whether the target itself is muted
// at `now`, then the levels. A muted board does not turn a room's entry into Unmute.
QList<ChatNotificationItem> ChatNotificationModel::menu(
    const Prefs& prefs, const QString& target, const QDateTime& now)
{
    QList<ChatNotificationItem> items;
    if (isMuted(prefs, target, now)) {
        // The item's default kind is already unmute, so only the title is set.
        ChatNotificationItem unmute;
        unmute.title = target == u"board" ? u"Unmute Board"_s : u"Unmute"_s;
        items.append(unmute);
    } else {
        ChatNotificationItem mutes;
        mutes.kind = ChatNotificationItem::Kind::submenu;
        mutes.title = muteTitle(target);
        for (const ChatMuteItem& choice : chatMuteItems()) {
            ChatNotificationItem item;
            item.kind = ChatNotificationItem::Kind::mute;
            item.title = choice.label;
            item.duration = choice.duration;
            mutes.items.append(item);
        }
        items.append(mutes);
    }
    ChatNotificationItem levels;
    levels.kind = ChatNotificationItem::Kind::submenu;
    levels.title = target == u"board" ? u"Notifications for Channels"_s : u"Notification Settings"_s;
    // The level held is compared, not the effective one: a room that inherits "mentions" has its
    // "default" entry checked, whose label names the inherited level.
    const QString current = currentLevel(prefs, target);
    for (const NotifyLevelChoice& choice : notifyLevelChoices(prefs, target)) {
        ChatNotificationItem item;
        item.kind = ChatNotificationItem::Kind::level;
        item.title = choice.label;
        item.level = choice.value;
        item.checked = choice.value == current;
        levels.items.append(item);
    }
    items.append(levels);
    return items;
}

QString ChatNotificationModel::bellSymbol(const Prefs& prefs, const QString& target, const QDateTime& now)
{
    // The board's mute silences the symbol of every target, whereas rowStatusSymbol looks at the
    // target's own mute alone.
    if (isMuted(prefs, target, now) || isMuted(prefs, u"board"_s, now))
        return u"bell.slash"_s;
    return effectiveNotifyLevel(prefs, target) == u"nothing" ? u"bell"_s : u"bell.fill"_s;
}

std::optional<QString> ChatNotificationModel::rowStatusSymbol(
    const Prefs& prefs, const QString& target, const QDateTime& now)
{
    if (isMuted(prefs, target, now))
        return u"bell.slash"_s;
    // Only rooms get the bell; a conversation would otherwise show it by default, since "@"
    // targets fall back to "all".
    if (target.startsWith(u'#') && effectiveNotifyLevel(prefs, target) != u"nothing")
        return u"bell"_s;
    return std::nullopt;
}

// With mutes ending at 13:00, 15:00 and 18:00 and `now` at 14:00, the first is skipped as over and
// 15:00 is returned. None means no mute is running.
std::optional<QDateTime> ChatNotificationModel::nextMuteEnd(const Prefs& prefs, const QDateTime& now)
{
    std::optional<QDateTime> earliest;
    for (const ChatNotifyPref& pref : prefs) {
        if (pref.muteUntil && *pref.muteUntil > now && (!earliest || *pref.muteUntil < *earliest))
            earliest = pref.muteUntil;
    }
    return earliest;
}

std::optional<QString> ChatNotificationModel::notificationTarget(
    const std::optional<QString>& viewingDMUser, const std::optional<QString>& chatChannelName)
{
    if (viewingDMUser)
        return u'@' + *viewingDMUser;
    if (chatChannelName)
        return u'#' + *chatChannelName;
    return std::nullopt;
}

QString ChatNotificationModel::headerText(
    const std::optional<QString>& viewingDMUser, const std::optional<QString>& topic)
{
    if (viewingDMUser)
        return u"Direct message with "_s + *viewingDMUser;
    return topic.value_or(QString());
}

QStringList ChatNotificationModel::openChannelCommands(const QString& room,
    const std::optional<QString>& viewingDMUser, const std::optional<QString>& chatChannelName)
{
    QStringList commands;
    if (viewingDMUser)
        commands.append(u"/back"_s);
    // An empty optional differs from any room, so with no room on view the join is sent. With a
    // direct message over "lobby", a click on "lobby" gives only "/back", while a click on "dev"
    // gives "/back" and then "/join #dev".
    if (chatChannelName != room)
        commands.append(u"/join #"_s + room);
    return commands;
}

bool ChatNotificationModel::isCurrentRoom(const QString& room, const std::optional<QString>& viewingDMUser,
    const std::optional<QString>& chatChannelName)
{
    // While a direct message is on view no room counts as current, so the room behind it can show
    // its unread dot.
    return !viewingDMUser && chatChannelName == room;
}

bool ChatNotificationModel::showsUnreadDot(const ChatChannelInfo& room,
    const std::optional<QString>& viewingDMUser, const std::optional<QString>& chatChannelName)
{
    return room.unread > 0 && !isCurrentRoom(room.name, viewingDMUser, chatChannelName);
}

} // namespace tavren
