#pragma once

#include "app/SessionFactory.h"
#include "terminal/TerminalSession.h"

namespace tavren {

class ChatNotifierLink;

// The application's sessions: terminal sessions on `terminalServices`, and the board's own chat, mail and
// forums logins.  Chat sessions tell `notifier` (none: their notifications are dropped).
class BoardSessionFactory final : public SessionFactory {
public:
    BoardSessionFactory(ChatNotifierLink* notifier, TerminalSession::Services terminalServices);

    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& favorite) override;
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override;
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& favorite, const QString& username, const QString& password) override;

private:
    ChatNotifierLink* notifier_;
    TerminalSession::Services terminalServices_;
};

} // namespace tavren
