/*
 * Turns a chat text size into the point sizes of a message row, and a message's time or
 * direct-message direction into short texts. No state is kept: the time, the current moment and
 * the locale come in as arguments. dmHeader takes its choice of wording from isOutgoingDM, so both
 * read the "to " prefix the same way.
 */
#include "chat/ChatRowText.h"

#include "platform/LocaleDateText.h"
#include <algorithm>

using namespace Qt::StringLiterals;

namespace tavren {

ChatRowSizes ChatRowSizes::forTextSize(double s)
{
    // At s = 9 the floor gives m = 9, so systemTime is 8 and botBadge 7: they sit below the floor
    // that m itself keeps.
    const double m = std::max(s - 2, 9.0);
    ChatRowSizes sizes;
    sizes.classicSmall = std::max(s - 2, 9.0);
    sizes.classicName = std::max(s - 1, 9.0);
    sizes.classicBody = s;
    sizes.bubbleBody = s + 1;
    sizes.bubbleName = s + 1;
    sizes.meta = m;
    sizes.systemTime = m - 1;
    sizes.botBadge = m - 2;
    sizes.hoverTime = std::max(m - 2, 8.0);
    sizes.edited = std::max(s - 3, 9.0);
    sizes.reactions = s;
    sizes.reactionCount = std::max(s - 2, 9.0);
    // A size of 13 gives 14 * 2.4 = 33.6; size 10 gives 26.4, raised to 28, and size 20 gives
    // 50.4, cut to 44.
    sizes.avatarSide = std::min(std::max((s + 1) * 2.4, 28.0), 44.0);
    return sizes;
}

QString ChatRowText::timeText(const QDateTime& when, const QDateTime& now, const QLocale& locale)
{
    const QDateTime local = when.toLocalTime();
    const QDate today = now.toLocalTime().date();
    const QString time = locale.toString(local, u"HH:mm"_s);
    if (local.date() == today)
        return u"Today "_s + time;
    if (local.date() == today.addDays(-1))
        return u"Yesterday "_s + time;
    // The day in the locale's own order and words; the year whenever it is not this one.
    const bool thisYear = local.date().year() == today.year();
    return localeDateText(local, thisYear ? u"MMMd" : u"yMMMd", locale) + u' ' + time;
}

QString ChatRowText::hoverTimeText(const QDateTime& when, const QLocale& locale)
{
    return locale.toString(when.toLocalTime(), u"HH:mm"_s);
}

bool ChatRowText::isOutgoingDM(const ClientChatMessage& message)
{
    return message.type == u"dm" && message.username.startsWith(u"to "_s);
}

QString ChatRowText::dmHeader(const ClientChatMessage& message)
{
    if (isOutgoingDM(message))
        return u"DM to "_s + message.username.mid(3);
    return u"DM from "_s + message.username;
}

} // namespace tavren
