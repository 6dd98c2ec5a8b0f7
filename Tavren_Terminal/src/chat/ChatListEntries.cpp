/*
 * Decides from a message and its predecessor what is drawn between them. The shorter entry() works
 * out whether a day begins and passes it to the longer one, which settles the separator first,
 * then the unread marker, then grouping, since each depends on those before. Nothing is stored, so
 * the same input gives the same entry.
 */
#include "chat/ChatListEntries.h"

using namespace Qt::StringLiterals;

namespace tavren {

namespace {

bool canContinueGroup(const QString& type)
{
    return type == u"message" || type == u"attachment" || type == u"dm";
}

} // namespace

bool ChatListEntries::continuesGroup(const ClientChatMessage& message, const ClientChatMessage& previous)
{
    // The gap is strict: 299 seconds still group, 300 do not. Link previews under the previous
    // message end its group.
    return canContinueGroup(message.type) && previous.type == message.type
        && previous.username == message.username && previous.channel == message.channel
        && previous.timestamp.secsTo(message.timestamp) < groupGapSeconds && previous.linkPreviews.isEmpty();
}

bool ChatListEntries::startsNewDay(const ClientChatMessage& message, const ClientChatMessage& previous)
{
    return message.timestamp.toLocalTime().date() != previous.timestamp.toLocalTime().date();
}

bool ChatListEntries::isUnreadCandidate(
    const ClientChatMessage& message, qint64 lastRead, const QDateTime& roomOpenedAt, const QString& me)
{
    // A message without a number counts as 0, so it is no candidate once a last read number of 0
    // or more is known.
    return message.dbMessageId.value_or(0) > lastRead && message.timestamp < roomOpenedAt
        && message.username.compare(me, Qt::CaseInsensitive) != 0;
}

ChatMessageEntry ChatListEntries::entry(const ClientChatMessage& message, const ClientChatMessage* previous,
    bool carriesUnread, bool classicLayout)
{
    // Without a predecessor the message begins a day, so the top of the list has a separator.
    return entry(
        message, previous, carriesUnread, classicLayout, !previous || startsNewDay(message, *previous));
}

ChatMessageEntry ChatListEntries::entry(const ClientChatMessage& message, const ClientChatMessage* previous,
    bool carriesUnread, bool classicLayout, bool startsDay)
{
    ChatMessageEntry entry;
    entry.daySeparator = startsDay;
    // The unread marker takes one of two forms, never both: on the day separator if there is one,
    // else as a divider. Either of them also breaks the group.
    entry.separatorShowsNew = carriesUnread && entry.daySeparator;
    entry.unreadDivider = carriesUnread && !entry.daySeparator;
    entry.grouped = !classicLayout && previous && !entry.daySeparator && !entry.unreadDivider
        && continuesGroup(message, *previous);
    return entry;
}

} // namespace tavren
