#pragma once

#include "chat/ChatModel.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// What stands above one message in the list, and whether its row continues the group of the one before.
struct ChatMessageEntry {
    bool daySeparator = false;
    bool separatorShowsNew = false; // the day separator carries the unread marker
    bool unreadDivider = false; // a divider of its own above the row
    bool grouped = false;
    friend bool operator==(const ChatMessageEntry&, const ChatMessageEntry&) = default;
};

// One line of the list as a whole: the paging row, a message with what stands above it, the bottom marker.
struct ChatListEntry {
    enum class Kind { pagingRow, message, bottomMarker };
    Kind kind = Kind::message;
    qsizetype messageIndex = -1;
    ChatMessageEntry above;
    friend bool operator==(const ChatListEntry&, const ChatListEntry&) = default;
};

// The decisions of the message list about what stands between messages: day separators, the unread divider,
// groups, the paging row and the bottom marker.  A message's entry looks only at the one before it, so a
// list that grows at either end recomputes one or two entries, never the whole list.
struct ChatListEntries {
    static constexpr qint64 groupGapSeconds = 300;

    // Whether `message` continues the group of `previous`.
    static bool continuesGroup(const ClientChatMessage& message, const ClientChatMessage& previous);
    // Whether the two fall on different days of the local calendar.
    static bool startsNewDay(const ClientChatMessage& message, const ClientChatMessage& previous);
    // Whether the message is the one the unread divider goes above (see `unreadDividerIndex`).
    static bool isUnreadCandidate(
        const ClientChatMessage& message, qint64 lastRead, const QDateTime& roomOpenedAt, const QString& me);

    // The first message, oldest first, of someone else, numbered above the last one read (a message
    // without a number counts as 0) and older than the opening of the conversation.  None without a last
    // read number.
    template <typename Messages>
    static std::optional<qsizetype> unreadDividerIndex(const Messages& messages,
        const std::optional<qint64>& lastRead, const QDateTime& roomOpenedAt, const QString& me)
    {
        if (!lastRead)
            return std::nullopt;
        for (qsizetype i = 0; i < qsizetype(messages.size()); ++i) {
            if (isUnreadCandidate(messages.at(i), *lastRead, roomOpenedAt, me))
                return i;
        }
        return std::nullopt;
    }

    // The entry of the message at `index`; `previous` is the message before it, if any.
    static ChatMessageEntry entry(const ClientChatMessage& message, const ClientChatMessage* previous,
        bool carriesUnread, bool classicLayout);
    // The same when the caller already knows whether the message begins a day of its own.
    static ChatMessageEntry entry(const ClientChatMessage& message, const ClientChatMessage* previous,
        bool carriesUnread, bool classicLayout, bool startsDay);

    template <typename Messages>
    static ChatMessageEntry entryAt(
        const Messages& messages, qsizetype index, std::optional<qsizetype> divider, bool classicLayout)
    {
        return entry(messages.at(index), index > 0 ? &messages.at(index - 1) : nullptr, divider == index,
            classicLayout);
    }

    // The whole list, top to bottom.
    template <typename Messages>
    static QList<ChatListEntry> entries(
        const Messages& messages, std::optional<qsizetype> divider, bool classicLayout, bool canPage)
    {
        QList<ChatListEntry> list;
        list.reserve(qsizetype(messages.size()) + 2);
        if (canPage)
            list.append({ ChatListEntry::Kind::pagingRow, -1, {} });
        for (qsizetype i = 0; i < qsizetype(messages.size()); ++i)
            list.append({ ChatListEntry::Kind::message, i, entryAt(messages, i, divider, classicLayout) });
        list.append({ ChatListEntry::Kind::bottomMarker, -1, {} });
        return list;
    }
};

} // namespace tavren
