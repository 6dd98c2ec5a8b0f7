#pragma once

#include "ScriptedTransport.h"

#include "TavrenANSI/Log.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tavren::test {

using namespace std::chrono_literals;

inline const QByteArray mailMarker("TVP\x01", 4);

inline Favorite mailBoard(qint64 port = 2323)
{
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = "Tavren";
    favorite.host = "bbs.example";
    favorite.port = port;
    favorite.isTavren = true;
    return favorite;
}

// A mail session on a scripted transport, with time stepped by hand, settings in a private file and the
// debug log in a private file that the test can read.
class MailSessionTest : public testing::Test {
protected:
    MailSessionTest()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir.filePath("debug.log").toStdString());
        Log::setDebugLogging(true);
        makeSession();
    }
    ~MailSessionTest() override
    {
        session.reset();
        Log::setDebugLogging(false);
        Log::resetForTesting();
        Log::setLogFilePath(std::nullopt);
    }

    void makeSession(Favorite board = mailBoard())
    {
        session.reset();
        auto owned = std::make_unique<ScriptedTransport>();
        transport = owned.get();
        MailSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        session = std::make_unique<MailSession>(board, "alice", "secret", std::move(services));
    }

    // Connects, comes up and sends the marker with nothing behind it.
    void enterPacketMode()
    {
        session->connect();
        transport->comeUp();
        transport->deliver("Welcome\r\n" + mailMarker);
        ASSERT_TRUE(session->isInPacketMode());
        transport->forgetSent();
    }
    // As above, and the board's first "unreadCount"; the request it causes is forgotten.
    void connectFully()
    {
        enterPacketMode();
        event({ { "type", "unreadCount" }, { "count", 2 } });
        ASSERT_TRUE(session->isMailConnected());
        transport->forgetSent();
    }

    void event(const QJsonObject& object) { transport->deliver(ScriptedTransport::jsonFrame(object)); }
    void advance(std::chrono::milliseconds by) { clock.advance(by); }

    QString logText() const
    {
        QFile file(dir.filePath("debug.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The session's own log lines, without the time and source prefix.
    QStringList mailLog() const
    {
        QStringList out;
        for (const QString& line : logText().split(u'\n')) {
            const qsizetype at = line.indexOf("[MailSession]");
            if (at >= 0)
                out.append(line.sliced(at));
        }
        return out;
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    ManualScheduler clock;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<MailSession> session;
};

} // namespace tavren::test
