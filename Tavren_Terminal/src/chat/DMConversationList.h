#pragma once

#include "chat/ChatModel.h"

#include <QHash>
#include <QList>

#include <functional>

namespace tavren {

// The direct-message conversations, the one with the latest message first, with the look-ups a flood of
// direct messages needs: finding a conversation by channel name and moving it to the front take
// O(log n) comparisons, not a walk over every conversation.
//
// Each entry carries a key that only grows as entries move to the front, so the keys fall along the list
// and a binary search finds an entry's row.  A list from the board with a channel name twice is
// handled the slow way until it is replaced.
class DMConversationList {
public:
    const QList<ClientDMConversation>& list() const { return entries_; }
    qsizetype size() const { return entries_.size(); }

    void replaceAll(QList<ClientDMConversation> entries);
    // The first entry with the channel name, or none.
    const ClientDMConversation* find(const QString& channelName) const;
    // Removes every entry with the entry's channel name and puts the entry first.
    void moveToFront(ClientDMConversation entry);
    qsizetype removeIf(const std::function<bool(const ClientDMConversation&)>& pick);

    // Comparisons and probes made by the look-ups, for the tests and benchmarks that show their growth.
    quint64 steps() const { return steps_; }

private:
    std::optional<qsizetype> rowOf(const QString& channelName) const;
    void rekey();

    QList<ClientDMConversation> entries_;
    QList<quint64> keys_; // falling along the list
    QHash<QString, quint64> keyOf_; // channel name -> key, when the name is there once
    QHash<QString, int> count_;
    int duplicates_ = 0; // names there more than once
    quint64 nextKey_ = 0;
    mutable quint64 steps_ = 0;
};

} // namespace tavren
