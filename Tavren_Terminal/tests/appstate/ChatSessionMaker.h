/*
 * Passes terminal, mail and forums requests on to a fake factory and builds a real session for
 * each chat request, with services put together on the spot from this object's fields. The clock
 * and the defaults therefore have to be set before the state asks for its first chat.
 */
#pragma once

#include "AppStateFakes.h"
#include "ScriptedTransport.h"

#include "chat/ChatSession.h"

#include <functional>
#include <memory>

namespace tavren::test {

// Real chat sessions in an application state, the other kinds its fakes.  Each chat session gets the
// transport `makeTransport` makes, or a scripted one, kept in `transport`, when there is none.
struct ChatSessionMaker final : SessionFactory {
    std::unique_ptr<AppTerminalSession> makeTerminalSession(const Favorite& f) override
    {
        return fakes.makeTerminalSession(f);
    }
    std::unique_ptr<AppTerminalSession> makeLocalTerminalSession() override
    {
        return fakes.makeLocalTerminalSession();
    }
    std::unique_ptr<AppChatSession> makeChatSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        ChatSession::Services services;
        if (makeTransport) {
            services.transport = makeTransport();
        } else {
            auto scripted = std::make_unique<ScriptedTransport>();
            // Noted before the move below, which leaves the local pointer empty.
            transport = scripted.get();
            services.transport = std::move(scripted);
        }
        services.scheduler = clock;
        services.defaults = defaults;
        return std::make_unique<ChatSession>(f, u, p, std::move(services));
    }
    std::unique_ptr<AppMailSession> makeMailSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        return fakes.makeMailSession(f, u, p);
    }
    std::unique_ptr<AppForumsSession> makeForumsSession(
        const Favorite& f, const QString& u, const QString& p) override
    {
        return fakes.makeForumsSession(f, u, p);
    }

    FakeSessionFactory fakes;
    // Borrowed, like the defaults, and handed on as it stands, null included.
    ManualScheduler* clock = nullptr;
    Defaults* defaults = nullptr;
    std::function<std::unique_ptr<BoardTransport>()> makeTransport;
    // The newest scripted transport, owned by its session: the pointer dangles once the session
    // frees it, and the next scripted chat overwrites it.
    ScriptedTransport* transport = nullptr;
};

} // namespace tavren::test
