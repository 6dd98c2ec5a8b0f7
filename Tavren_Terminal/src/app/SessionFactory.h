#pragma once

#include "app/AppChatSession.h"
#include "app/AppForumsSession.h"
#include "app/AppMailSession.h"
#include "app/AppTerminalSession.h"

#include <memory>

namespace tavren {

// Makes the sessions that the application state owns.  Every session comes back with a fresh id and is not
// connected.  The application provides the real sessions; tests provide fakes.
class SessionFactory {
public:
    virtual ~SessionFactory();

    // A terminal session for the favourite, with the keyring login (if any) as its automatic login.
    virtual std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& favorite) = 0;
    // A terminal session without favourite that runs the user's shell.
    virtual std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() = 0;
    virtual std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& favorite, const QString& username, const QString& password)
        = 0;
    virtual std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& favorite, const QString& username, const QString& password)
        = 0;
    virtual std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& favorite, const QString& username, const QString& password)
        = 0;
};

} // namespace tavren
