#pragma once

#include "chat/ChatNeighbours.h"

namespace tavren {

class ChatNotifier;

// The chat sessions' way to the application's notifier: a session registers with a reader of the
// conversation it shows, and its board's "notification" events reach the notifier with the board.
class ChatNotifierLinkAdapter final : public ChatNotifierLink {
public:
    explicit ChatNotifierLinkAdapter(ChatNotifier& notifier);

    void registerSession(ChatSession* session) override;
    void handleNotificationEvent(const QJsonObject& event, const Favorite& board) override;

private:
    ChatNotifier& notifier_;
};

} // namespace tavren
