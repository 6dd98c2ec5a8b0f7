/*
 * Drives a MailSession end to end against a scripted board and an upload sink, and keeps what a
 * test needs to judge the result. connectToBoard starts the sink first, gives its port to the
 * board, builds the session on the board's port and waits for the mail connection; makeSession
 * alone leaves the session unconnected. Tests then read back the frames the board got and the file
 * names the sink got. The certificate is shared by the whole suite, while settings, trust, sink,
 * board and session are made anew for each test.
 */
#pragma once

#include "MailBoardProcess.h"
#include "MailUploadSink.h"

#include "FakeBoard.h"
#include "TavrenANSI/Log.h"
#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tavren::test {

// A mail session over the real Telnet client, logged in to the scripted mail board, whose upload tokens
// point at the HTTPS upload sink; the sink numbers the files it takes from 1.
class ComposeSendTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        certificateDir = new QTemporaryDir;
        certificate = new std::optional<FakeBoard::Certificate>(
            FakeBoard::makeCertificate(certificateDir->path(), "127.0.0.1", "uploads"));
    }
    static void TearDownTestSuite()
    {
        // The certificate holds paths into the directory, whose files vanish with it, so the
        // directory goes last.
        delete certificate;
        delete certificateDir;
    }

    ComposeSendTest()
    {
        Log::resetForTesting();
        Log::setLogFilePath(dir.filePath("debug.log").toStdString());
        Log::setDebugLogging(true);
    }
    ~ComposeSendTest() override
    {
        // Members die in reverse order, so events would go before the session whose handler
        // appends to it. Dropping the session here also ends its use of the clock, defaults and
        // trust it points to.
        session.reset();
        Log::setDebugLogging(false);
        Log::resetForTesting();
        Log::setLogFilePath(std::nullopt);
    }

    // The session, not connected yet.
    void makeSession(quint16 port)
    {
        auto owned = std::make_unique<TelnetBoardTransport>();
        owned->client().setCertificateTrust(&trust);
        owned->client().setGuidelinesLookup([] { return true; });
        owned->client().setScheduler(clientClock);
        MailSession::Services services;
        services.transport = std::move(owned);
        services.scheduler = &clock;
        services.defaults = &defaults;
        services.upload.trust = &trust;
        Favorite favorite;
        favorite.id = QUuid::createUuid();
        favorite.name = "Board";
        favorite.host = "127.0.0.1";
        favorite.port = port;
        favorite.isTavren = true;
        session = std::make_unique<MailSession>(favorite, "alice", "secret", std::move(services));
        QObject::connect(session.get(), &MailSession::eventReceived,
            [this](const QJsonObject& event) { events.append(event.value("type").toString()); });
    }

    // Sink, board and a connected session.
    void connectToBoard()
    {
        ASSERT_TRUE(certificate->has_value());
        // The sink puts its file number into the answer: 10 followed by 1 gives file id 101, the
        // next file 102, and so on. The tests count on these ids.
        ASSERT_TRUE(sink.start(
            (*certificate)->certificatePath, (*certificate)->keyPath, 200, R"(b'{"fileId": 10{n}}')"));
        ASSERT_TRUE(board.start({ "--upload-port", QString::number(sink.port()) }));
        makeSession(board.port());
        session->connect();
        ASSERT_TRUE(waitUntil([&] { return session->isMailConnected(); }));
    }

    // Writes a file into the test's own directory and returns its path. An existing file of that
    // name is overwritten, and the data is on disk once the function returns.
    QString file(const QString& name, const QByteArray& content = "bytes")
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }

    // The request frames the board got of one type.
    QList<QJsonObject> framesOf(const QString& type) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& frame : board.frames())
            if (frame.value("type") == type)
                out.append(frame);
        return out;
    }
    QStringList uploadedNames()
    {
        QStringList names;
        for (const QJsonObject& request : sink.requests())
            names.append(request.value("headers").toObject().value("x-filename").toString());
        return names;
    }

    static QTemporaryDir* certificateDir;
    static std::optional<FakeBoard::Certificate>* certificate;
    // The order matters: defaults is built on a path in dir, and trust on defaults.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    ManualScheduler clock;
    ManualScheduler clientClock;
    MailUploadSink sink;
    MailBoardProcess board;
    std::unique_ptr<MailSession> session;
    QStringList events;
};

inline QTemporaryDir* ComposeSendTest::certificateDir = nullptr;
inline std::optional<FakeBoard::Certificate>* ComposeSendTest::certificate = nullptr;

} // namespace tavren::test
