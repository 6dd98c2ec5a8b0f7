#pragma once

#include "ScriptedBoardProcess.h"

#include "connections/CertificateTrust.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "register/RegisterSession.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

namespace tavren::test {

// Runs the event loop until `condition` holds; the bound is only there so that a dead peer fails the test.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds bound = boardBound)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline quint16 unusedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// tests/peers/fakeboard/register_board.py, its error output forwarded to the test's.
class RegisterBoardProcess : public ScriptedBoardProcess {
public:
    RegisterBoardProcess()
        : ScriptedBoardProcess(QStringLiteral("register_board.py"), QProcess::ForwardedErrorChannel)
    {
    }
};

// Sessions whose connection timers, pin store and guidelines answer belong to the test.
class RegisterPeerFixture : public testing::Test {
protected:
    // `ownGuidelines` false: the client asks the application's agreement, as it does outside tests.
    std::unique_ptr<RegisterSession> makeSession(quint16 port, bool tls = false, bool ownGuidelines = true)
    {
        auto made = std::make_unique<RegisterSession>(
            RegisterBoard { QStringLiteral("Night Owl"), QStringLiteral("127.0.0.1"), port, tls }, &clock);
        TelnetClient& client = made->telnetClient();
        client.setCertificateTrust(&trust);
        if (ownGuidelines)
            client.setGuidelinesLookup([this] { return guidelinesAccepted; });
        // The client's 20 s marker wait runs on a clock of its own.
        client.setScheduler(clientClock);
        return made;
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath(QStringLiteral("settings.conf")) };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    bool guidelinesAccepted = false;
};

} // namespace tavren::test
