#pragma once

#include "app/SessionFactory.h"
#include "shell/ui/PlaceholderSessionFactory.h"

namespace tavren {

class ChatNotifierLink;

// The application's chat and mail sessions: the board's own chat login and mail login.  Chat sessions tell
// `notifier` (none: their notifications are dropped).  Forums sessions are still the stand-ins, and terminal
// sessions are made by the terminal factory in front of this one.
class BoardSessionFactory final : public SessionFactory {
public:
    explicit BoardSessionFactory(ChatNotifierLink* notifier);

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
    PlaceholderSessionFactory standIns_;
};

} // namespace tavren
