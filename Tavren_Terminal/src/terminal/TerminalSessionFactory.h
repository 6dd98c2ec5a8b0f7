#pragma once

#include "app/SessionFactory.h"
#include "terminal/TerminalSession.h"

namespace tavren {

// The application's terminal sessions: each favourite and each new local shell becomes a TerminalSession.
// Chat, mail and forums sessions are made by the factory given for them.
class TerminalSessionFactory final : public SessionFactory {
public:
    TerminalSessionFactory(TerminalSession::Services services, SessionFactory& otherSessions);

    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& favorite) override;
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override;
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& favorite, const QString& username, const QString& password) override;

private:
    TerminalSession::Services services_;
    SessionFactory& otherSessions_;
};

} // namespace tavren
