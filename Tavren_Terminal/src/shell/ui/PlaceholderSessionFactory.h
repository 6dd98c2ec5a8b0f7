#pragma once

#include "app/SessionFactory.h"

namespace tavren {

// The sessions of the application state until the terminal, chat and mail sessions exist: each has its id
// and favourite, so that tables, windows, restore and links work, but none connects anywhere.  The forums
// session is the real one on a connection that never opens: it remembers the thread a link aimed it at.
class PlaceholderSessionFactory final : public SessionFactory {
public:
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& favorite) override;
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override;
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& favorite, const QString& username, const QString& password) override;
};

} // namespace tavren
