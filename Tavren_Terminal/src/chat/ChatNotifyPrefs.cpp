/*
 * Turns the board's notification preferences into a hash and answers what they mean for a target,
 * along with the choices and command texts the menus need. applyNotifyPrefs builds a new hash from
 * a full list, and the lookups rely on its lower-case keys. Levels resolve from the target's own
 * to the board's, with "default" meaning that the next one decides. Mutes are stored beside the
 * levels but play no part in resolving them.
 */
#include "chat/ChatNotifyPrefs.h"

#include "boardsession/BoardJson.h"

#include <QTimeZone>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

QHash<QString, ChatNotifyPref> applyNotifyPrefs(const QList<QJsonObject>& items)
{
    QHash<QString, ChatNotifyPref> prefs;
    for (const QJsonObject& item : items) {
        std::optional<QString> target = json::text(item, "target"_L1);
        if (!target)
            continue;
        ChatNotifyPref pref;
        pref.level = json::text(item, "level"_L1).value_or(u"default"_s);
        if (std::optional<QString> until = json::text(item, "muteUntil"_L1)) {
            // "forever" becomes a real date in the far future, so code that compares muteUntil
            // with the current time needs no special case for it.
            if (*until == u"forever")
                pref.muteUntil = QDateTime(QDate(4001, 1, 1), QTime(0, 0), QTimeZone::utc());
            else
                pref.muteUntil = json::internetDateTime(*until);
        }
        // Inserting under an existing key overwrites it, so when "#Dev" and "#dev" both appear the
        // later item stands.
        prefs.insert(target->toLower(), pref);
    }
    return prefs;
}

// With "#dev" at "default" and the board at "mentions", the result is "mentions"; with no board
// entry it is "nothing". A person never inherits from the board, because the "@" case returns
// before the board is looked up.
QString effectiveNotifyLevel(const QHash<QString, ChatNotifyPref>& prefs, const QString& target)
{
    auto own = prefs.constFind(target.toLower());
    if (own != prefs.constEnd() && own->level != u"default")
        return own->level;
    if (target.startsWith(u'@'))
        return u"all"_s;
    auto board = prefs.constFind(u"board"_s);
    if (board != prefs.constEnd() && board->level != u"default")
        return board->level;
    return u"nothing"_s;
}

QHash<QString, ChatNotifyPref> boardWideNotifyPrefs(const QHash<QString, ChatNotifyPref>& prefs)
{
    QHash<QString, ChatNotifyPref> boardOnly;
    if (auto board = prefs.constFind(u"board"_s); board != prefs.constEnd())
        boardOnly.insert(board.key(), board.value());
    return boardOnly;
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<ChatMuteItem>& chatMuteItems()
{
    static const QList<ChatMuteItem> items {
        { ChatMuteDuration::Minutes15, u"For 15 Minutes"_s },
        { ChatMuteDuration::Hour1, u"For 1 Hour"_s },
        { ChatMuteDuration::Hours3, u"For 3 Hours"_s },
        { ChatMuteDuration::Hours8, u"For 8 Hours"_s },
        { ChatMuteDuration::Hours24, u"For 24 Hours"_s },
        { ChatMuteDuration::Forever, u"Until I Turn It Back On"_s },
    };
    return items;
}

QString muteCommand(const QString& target, ChatMuteDuration duration)
{
    return u"/mute "_s + target + muteSuffix(duration);
}

QString muteSuffix(ChatMuteDuration duration)
{
    switch (duration) {
    case ChatMuteDuration::Minutes15:
        return u" 15m"_s;
    case ChatMuteDuration::Hour1:
        return u" 1h"_s;
    case ChatMuteDuration::Hours3:
        return u" 3h"_s;
    case ChatMuteDuration::Hours8:
        return u" 8h"_s;
    case ChatMuteDuration::Hours24:
        return u" 24h"_s;
    case ChatMuteDuration::Forever:
        return u" forever"_s;
    }
    // Reached only by a value outside the enumeration, which is treated as the longest mute.
    return u" forever"_s;
}

QList<NotifyLevelChoice> notifyLevelChoices(
    const QHash<QString, ChatNotifyPref>& prefs, const QString& target)
{
    if (target == u"board")
        return { { u"all"_s, u"All Messages"_s }, { u"mentions"_s, u"Only @mentions"_s },
            { u"default"_s, u"Nothing"_s } };
    if (target.startsWith(u'@'))
        return { { u"default"_s, u"Default (All Messages)"_s }, { u"nothing"_s, u"Nothing"_s } };
    // The room's own entry is left out so that the label tells what choosing "default" would give.
    // A room set to "nothing" under a board set to "all" still reads "Default (All Messages)".
    const QString inherited = effectiveNotifyLevel(boardWideNotifyPrefs(prefs), target);
    const QString inheritedLabel = inherited == u"all" ? u"All Messages"_s
        : inherited == u"mentions"                     ? u"Only @mentions"_s
                                                       : u"Nothing"_s;
    return { { u"default"_s, u"Default ("_s + inheritedLabel + u')' }, { u"all"_s, u"All Messages"_s },
        { u"mentions"_s, u"Only @mentions"_s }, { u"nothing"_s, u"Nothing"_s } };
}

} // namespace tavren
