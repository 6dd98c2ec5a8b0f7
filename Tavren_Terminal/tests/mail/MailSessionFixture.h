#pragma once

#include "EventLoopWait.h"
#include "ScriptedTransport.h"

#include "TavrenANSI/Log.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "platform/SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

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

// Remembers the names it was asked to play.
class RecordingSoundPlayer final : public SoundPlayer {
public:
    void play(const QString& name) override { played.append(name); }
    QStringList played;
};

// Every frame the session sent, JSON and binary, as (type byte, payload).
inline QList<std::pair<int, QByteArray>> sentPackets(const QByteArray& sent)
{
    QList<std::pair<int, QByteArray>> packets;
    qsizetype at = 0;
    while (at + 5 <= sent.size()) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(sent.constData() + at);
        const qsizetype length = qsizetype(p[1]) << 24 | qsizetype(p[2]) << 16 | qsizetype(p[3]) << 8 | p[4];
        if (at + 5 + length > sent.size())
            break;
        packets.append({ int(p[0]), sent.mid(at + 5, length) });
        at += 5 + length;
    }
    return packets;
}

// Runs the event loop until `condition` holds (work of other threads arrives through it); the bound only
// turns a hang into a failure.
inline bool waitFor(const std::function<bool()>& condition, int boundMs = 120000)
{
    return tavren::testing_wait::waitUntil(
        condition, std::chrono::milliseconds(boundMs), std::chrono::milliseconds(5));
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
        // What the application registers at start: the mail keys and the notifier's.
        MailSession::registerMailDefaults(defaults);
        defaults.registerDefaults({ { "notificationsEnabled", true } });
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
        services.sounds = &sounds;
        services.setMailCount = [this](qint64 count, const QUuid& boardID) {
            mailCounts.append({ count, boardID });
        };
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
    RecordingSoundPlayer sounds;
    QList<std::pair<qint64, QUuid>> mailCounts;
    ScriptedTransport* transport = nullptr;
    std::unique_ptr<MailSession> session;
};

} // namespace tavren::test
