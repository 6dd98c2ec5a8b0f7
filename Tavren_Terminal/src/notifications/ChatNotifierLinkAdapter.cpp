#include "notifications/ChatNotifierLinkAdapter.h"

#include "chat/ChatSession.h"
#include "notifications/ChatNotifier.h"

#include <QPointer>

namespace tavren {

ChatNotifierLinkAdapter::ChatNotifierLinkAdapter(ChatNotifier& notifier)
    : notifier_(notifier)
{
}

void ChatNotifierLinkAdapter::registerSession(ChatSession* session)
{
    if (!session)
        return;
    // The notifier reads the state only while the session lives; the weak pointer covers the rest.
    notifier_.registerSession(session, [weak = QPointer<ChatSession>(session)]() -> ChatSessionState {
        if (!weak)
            return {};
        return { weak->favorite().id, weak->isChatConnected(), weak->viewingDMUser(),
            weak->chatChannelName() };
    });
}

void ChatNotifierLinkAdapter::handleNotificationEvent(const QJsonObject& event, const Favorite& board)
{
    notifier_.handleNotificationEvent(event, ChatBoard::of(board));
}

} // namespace tavren
