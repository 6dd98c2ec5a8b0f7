// Mute state, the notification menus, the bells and what a room click sends.
#include "chat/ChatNotificationModel.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace tavren {
namespace {

using namespace Qt::Literals::StringLiterals;

// Feeds sets of notification preferences to ChatNotificationModel and checks the menus, bell
// symbols and redraw time that follow from them, then the commands and header texts for moving
// between rooms and direct messages. Preferences are keyed by "board", "#room" or "@user", and a
// room without its own falls back on the board's level. Mutes are set relative to this fixed time,
// which is also passed in as the present, so whether one is still running is settled by the
// numbers in the test.
const QDateTime notifyNow(QDate(2026, 3, 1), QTime(10, 0), QTimeZone::utc());

// Without minutes `muteUntil` stays unset, which means not muted. A negative number makes a mute
// that is already over: -1 ends it at 09:59, a minute before the test's present.
ChatNotifyPref notifyPref(const QString& level, std::optional<int> mutedForMinutes = std::nullopt)
{
    ChatNotifyPref pref;
    pref.level = level;
    if (mutedForMinutes)
        pref.muteUntil = notifyNow.addSecs(60 * *mutedForMinutes);
    return pref;
}

// Flattens submenus to "title > item" and puts a tick after a checked entry, so one list
// comparison covers order, nesting and the current choice.
QStringList notifyTitles(const QList<ChatNotificationItem>& items, const QString& prefix = {})
{
    QStringList out;
    for (const ChatNotificationItem& item : items) {
        if (item.kind == ChatNotificationItem::Kind::submenu)
            out.append(notifyTitles(item.items, prefix + item.title + u" > "_s));
        else
            out.append(prefix + item.title + (item.checked ? u" \u2713"_s : QString()));
    }
    return out;
}

TEST(ChatNotificationModelTest, EachTargetHasItsMenu)
{
    const QStringList mutes { u"For 15 Minutes"_s, u"For 1 Hour"_s, u"For 3 Hours"_s, u"For 8 Hours"_s,
        u"For 24 Hours"_s, u"Until I Turn It Back On"_s };
    // An unmuted target offers the same six durations whatever it is, and just the submenu's title
    // differs, so the expected lists are built from the title.
    const auto prefixed = [&](const QString& title) {
        QStringList out;
        for (const QString& m : mutes)
            out.append(title + u" > "_s + m);
        return out;
    };
    // With nothing stored the defaults show: nothing for the board and its rooms, all messages for
    // a conversation. A conversation also has no "Only @mentions" choice.
    ChatNotificationModel::Prefs prefs;
    EXPECT_EQ(notifyTitles(ChatNotificationModel::menu(prefs, u"board"_s, notifyNow)),
        (prefixed(u"Mute Board"_s)
            + QStringList { u"Notifications for Channels > All Messages"_s,
                u"Notifications for Channels > Only @mentions"_s,
                u"Notifications for Channels > Nothing \u2713"_s }));
    EXPECT_EQ(notifyTitles(ChatNotificationModel::menu(prefs, u"@Bob"_s, notifyNow)),
        (prefixed(u"Mute Conversation"_s)
            + QStringList { u"Notification Settings > Default (All Messages) \u2713"_s,
                u"Notification Settings > Nothing"_s }));
    EXPECT_EQ(notifyTitles(ChatNotificationModel::menu(prefs, u"#lobby"_s, notifyNow)),
        (prefixed(u"Mute Channel"_s)
            + QStringList { u"Notification Settings > Default (Nothing) \u2713"_s,
                u"Notification Settings > All Messages"_s, u"Notification Settings > Only @mentions"_s,
                u"Notification Settings > Nothing"_s }));

    // A board level of "mentions" is what a room inherits; a muted target offers Unmute; a target's
    // preference is found in lower case.
    prefs.insert(u"board"_s, notifyPref(u"mentions"_s, 30));
    prefs.insert(u"@bob"_s, notifyPref(u"nothing"_s, 5));
    // The board's mute still has 30 minutes to run, so a single Unmute takes the place of the six
    // durations. The level stays ticked, since muting doesn't change it.
    EXPECT_EQ(notifyTitles(ChatNotificationModel::menu(prefs, u"board"_s, notifyNow)),
        (QStringList { u"Unmute Board"_s, u"Notifications for Channels > All Messages"_s,
            u"Notifications for Channels > Only @mentions \u2713"_s,
            u"Notifications for Channels > Nothing"_s }));
    EXPECT_EQ(notifyTitles(ChatNotificationModel::menu(prefs, u"@Bob"_s, notifyNow)),
        (QStringList { u"Unmute"_s, u"Notification Settings > Default (All Messages)"_s,
            u"Notification Settings > Nothing \u2713"_s }));
    // The room itself isn't muted, even though the board is, so its six durations fill places 0 to
    // 5 and place 6 is the first entry of the settings.
    EXPECT_EQ(notifyTitles(ChatNotificationModel::menu(prefs, u"#lobby"_s, notifyNow))[6],
        u"Notification Settings > Default (Only @mentions) \u2713"_s);
    // The board's "Nothing" is the value "default".
    EXPECT_EQ(ChatNotificationModel::menu({}, u"board"_s, notifyNow).last().items.last().level, u"default"_s);
}

TEST(ChatNotificationModelTest, BellsShowMutesAndLevels)
{
    struct Case {
        const char* what;
        ChatNotificationModel::Prefs prefs;
        QString target;
        QString bell;
        // Empty when the row shows no symbol.
        std::optional<QString> row;
    };
    // The bell and the row answer different questions. A muted board silences the bell of
    // "#lobby", but the row looks at the room's own mute and shows nothing here. An ended mute
    // counts as none, so level "all" gives a filled bell again. Names such as "#Lobby" and "@Bob"
    // must find their lower-case keys.
    const Case cases[] = {
        { "no preferences: a room notifies of nothing", {}, u"#lobby"_s, u"bell"_s, std::nullopt },
        { "a direct message notifies of all", {}, u"@bob"_s, u"bell.fill"_s, std::nullopt },
        { "board mentions: rooms inherit", { { u"board"_s, notifyPref(u"mentions"_s) } }, u"#lobby"_s,
            u"bell.fill"_s, u"bell"_s },
        { "a muted room", { { u"#lobby"_s, notifyPref(u"all"_s, 10) } }, u"#Lobby"_s, u"bell.slash"_s,
            u"bell.slash"_s },
        { "an ended mute", { { u"#lobby"_s, notifyPref(u"all"_s, -1) } }, u"#lobby"_s, u"bell.fill"_s,
            u"bell"_s },
        { "a muted board: bells yes, rows their own", { { u"board"_s, notifyPref(u"default"_s, 10) } },
            u"#lobby"_s, u"bell.slash"_s, std::nullopt },
        { "a muted conversation", { { u"@bob"_s, notifyPref(u"default"_s, 10) } }, u"@Bob"_s, u"bell.slash"_s,
            u"bell.slash"_s },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChatNotificationModel::bellSymbol(c.prefs, c.target, notifyNow), c.bell);
        EXPECT_EQ(ChatNotificationModel::rowStatusSymbol(c.prefs, c.target, notifyNow), c.row);
    }
}

TEST(ChatNotificationModelTest, TheNextRedrawIsWhenTheEarliestRunningMuteEnds)
{
    // "#c" has the earliest end, 09:55, but it has passed, and "#d" has no mute at all. Of the two
    // still running, 15 minutes comes before 60, so the answer is 10:15.
    ChatNotificationModel::Prefs prefs { { u"#a"_s, notifyPref(u"all"_s, 60) },
        { u"#b"_s, notifyPref(u"all"_s, 15) }, { u"#c"_s, notifyPref(u"all"_s, -5) },
        { u"#d"_s, notifyPref(u"all"_s) } };
    EXPECT_EQ(ChatNotificationModel::nextMuteEnd(prefs, notifyNow), notifyNow.addSecs(15 * 60));
    EXPECT_FALSE(ChatNotificationModel::nextMuteEnd({ { u"#c"_s, notifyPref(u"all"_s, -5) } }, notifyNow));
}

TEST(ChatNotificationModelTest, ARoomClickLeavesADirectMessageAndJoinsOnlyAnotherRoom)
{
    struct Case {
        const char* what;
        std::optional<QString> dm;
        std::optional<QString> room;
        QString clicked;
        QStringList sent;
    };
    // "/back" has to come before "/join", because the direct message is left first. When the
    // clicked room lies under that message, leaving it is enough and no join is sent. Unlike
    // preference keys, room names are compared with their case.
    const Case cases[] = {
        { "the room on view", std::nullopt, u"lobby"_s, u"lobby"_s, {} },
        { "another room", std::nullopt, u"lobby"_s, u"games"_s, { u"/join #games"_s } },
        { "the room under a direct message", u"bob"_s, u"lobby"_s, u"lobby"_s, { u"/back"_s } },
        { "another room from a direct message", u"bob"_s, u"lobby"_s, u"games"_s,
            { u"/back"_s, u"/join #games"_s } },
        { "names compare exactly", std::nullopt, u"Lobby"_s, u"lobby"_s, { u"/join #lobby"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChatNotificationModel::openChannelCommands(c.clicked, c.dm, c.room), c.sent);
    }
    const ChatChannelInfo games { u"games"_s, {}, 3, 2 };
    EXPECT_TRUE(ChatNotificationModel::showsUnreadDot(games, std::nullopt, u"lobby"_s));
    EXPECT_FALSE(ChatNotificationModel::showsUnreadDot(games, std::nullopt, u"games"_s));
    // A room covered by a direct message isn't on view, so it shows its dot even though the user
    // is in it.
    EXPECT_TRUE(ChatNotificationModel::showsUnreadDot(games, u"bob"_s, u"games"_s));
}

TEST(ChatNotificationModelTest, TheHeaderNamesTheConversationAndItsTarget)
{
    EXPECT_EQ(ChatNotificationModel::headerText(u"bob"_s, u"topic"_s), u"Direct message with bob"_s);
    EXPECT_EQ(ChatNotificationModel::headerText(std::nullopt, u"Welcome"_s), u"Welcome"_s);
    EXPECT_EQ(ChatNotificationModel::headerText(std::nullopt, std::nullopt), QString());
    // The target keeps the name's case; the menus and bells lower it when they look up a
    // preference.
    EXPECT_EQ(ChatNotificationModel::notificationTarget(u"Bob"_s, u"lobby"_s), u"@Bob"_s);
    EXPECT_EQ(ChatNotificationModel::notificationTarget(std::nullopt, u"lobby"_s), u"#lobby"_s);
    // With neither a conversation nor a room there is nothing to set notifications for, so the
    // result is empty.
    EXPECT_FALSE(ChatNotificationModel::notificationTarget(std::nullopt, std::nullopt));
}

} // namespace
} // namespace tavren
