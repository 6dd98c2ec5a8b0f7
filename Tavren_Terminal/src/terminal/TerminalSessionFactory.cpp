/*
 * Hands each new terminal session its own copy of one set of services, while the scheduler and
 * certificate store pointed to by that set are shared by all of them. The factory for the other
 * sessions is held by reference, so it must outlive this one.
 */
#include "terminal/TerminalSessionFactory.h"

namespace tavren {

TerminalSessionFactory::TerminalSessionFactory(
    TerminalSession::Services services, SessionFactory& otherSessions)
    : services_(std::move(services))
    , otherSessions_(otherSessions)
{
}

std::unique_ptr<AppTerminalSession> TerminalSessionFactory::makeTerminalSession(const Favorite& favorite)
{
    // Copied, not moved: the next call needs the services intact.
    return std::make_unique<TerminalSession>(favorite, services_);
}

std::unique_ptr<AppTerminalSession> TerminalSessionFactory::makeLocalTerminalSession()
{
    // Passing no favourite selects the constructor for a plain local shell.
    return std::make_unique<TerminalSession>(services_);
}

std::unique_ptr<AppChatSession> TerminalSessionFactory::makeChatSession(
    const Favorite& favorite, const QString& username, const QString& password)
{
    return otherSessions_.makeChatSession(favorite, username, password);
}

std::unique_ptr<AppMailSession> TerminalSessionFactory::makeMailSession(
    const Favorite& favorite, const QString& username, const QString& password)
{
    return otherSessions_.makeMailSession(favorite, username, password);
}

std::unique_ptr<AppForumsSession> TerminalSessionFactory::makeForumsSession(
    const Favorite& favorite, const QString& username, const QString& password)
{
    return otherSessions_.makeForumsSession(favorite, username, password);
}

} // namespace tavren
