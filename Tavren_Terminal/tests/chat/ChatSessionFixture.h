#pragma once

#include "ScriptedTransport.h"

#include "boardsession/BoardJson.h"
#include "chat/ChatSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

namespace tavren::test {

using namespace std::chrono_literals;

inline const QByteArray marker("TVP\x01", 4);

inline Favorite boardFavorite(const QString& host = "bbs.example", qint64 port = 2323, bool usesTLS = false)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = "Tavren";
    favorite.host = host;
    favorite.port = port;
    favorite.usesTLS = usesTLS;
    favorite.isTavren = true;
    return favorite;
}

// A chat session on a scripted transport, with time stepped by hand and settings in a private file.
class ChatSessionTest : public ::testing::Test {
protected:
    ChatSessionTest() { makeSession(); }

    void makeSession(const Favorite& board = boardFavorite())
    {
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        ChatSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        session = std::make_unique<ChatSession>(board, "alice", "secret", std::move(services));
    }

    // Connects, comes up and sends the marker with nothing behind it; the requests of the switch are
    // forgotten.
    void enterPacketMode()
    {
        session->connect();
        transport->comeUp();
        transport->deliver("Welcome\r\n" + marker);
        ASSERT_TRUE(session->isChatConnected());
        transport->forgetSent();
    }

    void event(const QJsonObject& object) { transport->deliver(ScriptedTransport::jsonFrame(object)); }
    void advance(std::chrono::milliseconds by) { clock.advance(by); }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    ManualScheduler clock;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<ChatSession> session;
};

} // namespace tavren::test
