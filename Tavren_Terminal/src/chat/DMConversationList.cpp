/*
 * Keeps conversations in order and finds their rows without walking the list. entries_ and keys_
 * run in parallel: keyOf_ turns a name into a key, and a binary search in keys_ turns the key into
 * a row. Bulk changes rebuild the look-up data through rekey(), while moveToFront() updates it in
 * place when no name is repeated.
 */
#include "chat/DMConversationList.h"

#include <algorithm>

namespace tavren {

void DMConversationList::replaceAll(QList<ClientDMConversation> entries)
{
    entries_ = std::move(entries);
    rekey();
}

void DMConversationList::rekey()
{
    keys_.clear();
    keyOf_.clear();
    count_.clear();
    duplicates_ = 0;
    keys_.reserve(entries_.size());
    // Leaves room for falling keys below the new nextKey_. From 0 with three entries it becomes 4,
    // the rows get 3, 2 and 1, and the next entry moved to the front gets 5.
    nextKey_ += quint64(entries_.size()) + 1;
    quint64 key = nextKey_;
    for (const ClientDMConversation& entry : entries_) {
        keys_.append(--key);
        if (++count_[entry.channelName] == 2)
            ++duplicates_;
        if (!keyOf_.contains(entry.channelName))
            keyOf_.insert(entry.channelName, key);
    }
}

std::optional<qsizetype> DMConversationList::rowOf(const QString& channelName) const
{
    // moveToFront() relies on one row per name, so a single repeated name anywhere switches all
    // look-ups to the walk, which finds the first match.
    if (duplicates_ > 0) {
        for (qsizetype i = 0; i < entries_.size(); ++i) {
            ++steps_;
            if (entries_[i].channelName == channelName)
                return i;
        }
        return std::nullopt;
    }
    ++steps_;
    auto found = keyOf_.constFind(channelName);
    if (found == keyOf_.constEnd())
        return std::nullopt;
    const quint64 key = found.value();
    // The keys fall, hence the reversed comparison. A key found in keyOf_ is present in keys_, so
    // the result is its exact row.
    auto at = std::lower_bound(keys_.begin(), keys_.end(), key, [&](quint64 a, quint64 b) {
        ++steps_;
        return a > b;
    });
    return qsizetype(at - keys_.begin());
}

const ClientDMConversation* DMConversationList::find(const QString& channelName) const
{
    const std::optional<qsizetype> row = rowOf(channelName);
    return row ? &entries_[*row] : nullptr;
}

void DMConversationList::moveToFront(ClientDMConversation entry)
{
    // Dropping the repeats may leave other names repeated, so rekey() counts afresh.
    if (duplicates_ > 0) {
        entries_.removeIf([&](const ClientDMConversation& c) { return c.channelName == entry.channelName; });
        entries_.prepend(std::move(entry));
        rekey();
        return;
    }
    if (const std::optional<qsizetype> row = rowOf(entry.channelName)) {
        entries_.remove(*row);
        keys_.remove(*row);
    }
    const quint64 key = ++nextKey_;
    keyOf_.insert(entry.channelName, key);
    count_[entry.channelName] = 1;
    entries_.prepend(std::move(entry));
    keys_.prepend(key);
}

qsizetype DMConversationList::removeIf(const std::function<bool(const ClientDMConversation&)>& pick)
{
    const qsizetype removed = entries_.removeIf(pick);
    if (removed > 0)
        rekey();
    return removed;
}

} // namespace tavren
