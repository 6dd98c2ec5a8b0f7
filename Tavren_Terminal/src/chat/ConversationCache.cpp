/*
 * Keeps the recent messages of recently used conversations. The hash holds the messages and the
 * list holds the same keys in order of use, so the two must change together. store() and recall()
 * move a key to the front, while find() and contains() leave the order alone.
 */
#include "chat/ConversationCache.h"

#include <algorithm>

namespace tavren {

void ConversationCache::store(const QString& key, const QList<ClientChatMessage>& messages)
{
    QList<ClientChatMessage> kept;
    qsizetype numbered = std::count_if(messages.begin(), messages.end(),
        [](const ClientChatMessage& m) { return m.dbMessageId.has_value(); });
    // With 250 numbered messages, the first 50 of them are skipped and 200 kept. Messages without
    // a dbMessageId are dropped and do not count.
    qsizetype skip = std::max<qsizetype>(0, numbered - messagesPerEntry);
    kept.reserve(std::min(numbered, messagesPerEntry));
    for (const ClientChatMessage& message : messages) {
        if (!message.dbMessageId)
            continue;
        if (skip > 0) {
            --skip;
            continue;
        }
        kept.append(message);
    }
    if (kept.isEmpty()) {
        entries_.remove(key);
        order_.remove(key);
        return;
    }
    entries_.insert(key, std::move(kept));
    touch(key);
    // The key just stored is at the front, so the back is an older one.
    while (entries_.size() > maxEntries) {
        entries_.remove(order_.back());
        order_.pop_back();
    }
}

QList<ClientChatMessage> ConversationCache::recall(const QString& key)
{
    auto found = entries_.constFind(key);
    if (found == entries_.constEnd())
        return {};
    touch(key);
    return found.value();
}

// The pointer is good only until the cache is next changed.
const QList<ClientChatMessage>* ConversationCache::find(const QString& key) const
{
    auto found = entries_.constFind(key);
    return found == entries_.constEnd() ? nullptr : &found.value();
}

void ConversationCache::touch(const QString& key)
{
    order_.remove(key);
    order_.push_front(key);
}

} // namespace tavren
