#pragma once

#include "chat/ChatModel.h"

#include <QHash>
#include <QList>
#include <QString>

#include <list>
#include <optional>

namespace tavren {

// The last messages of every conversation the session has shown, by conversation key ("#room" or
// "@user", lower case).  Each entry holds at most 200 numbered messages and is never empty; at most 64
// conversations are kept, the least recently stored or read going first.  Lives in memory only.
class ConversationCache {
public:
    static constexpr qsizetype messagesPerEntry = 200;
    static constexpr qsizetype maxEntries = 64;

    // Keeps the numbered messages of `messages`, the last 200 of them; removes the key when none.
    void store(const QString& key, const QList<ClientChatMessage>& messages);
    // The entry, marked as recently used; empty when there is none.
    QList<ClientChatMessage> recall(const QString& key);
    bool contains(const QString& key) const { return entries_.contains(key); }
    const QList<ClientChatMessage>* find(const QString& key) const;
    qsizetype size() const { return entries_.size(); }

private:
    void touch(const QString& key);

    QHash<QString, QList<ClientChatMessage>> entries_;
    std::list<QString> order_; // most recent first
};

} // namespace tavren
