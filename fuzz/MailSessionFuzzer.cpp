// A mail session fed whatever a board sends, as frames, stream bytes, losses and time: it never crashes,
// every waiting operation is answered once, and the schedule never runs past its attempts.
#include "BoardSessionScript.h"
#include "FuzzSupport.h"

#include "mail/MailSession.h"
#include "platform/Defaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

using namespace tavren;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    static QTemporaryDir dir;
    static Defaults defaults(dir.filePath("settings.conf"));
    ManualScheduler clock;
    auto owned = std::make_unique<test::ScriptedTransport>();
    test::ScriptedTransport& transport = *owned;
    MailSession::Services services;
    services.transport = std::move(owned);
    services.scheduler = &clock;
    services.defaults = &defaults;
    int answers = 0;
    {
        MailSession session(fuzz::fuzzBoard(), "alice", "secret", std::move(services));
        session.connect();
        transport.comeUp();
        transport.deliver(QByteArray("TVP\x01", 4));
        session.fetchRawSource(7, [&](std::optional<QByteArray>) { ++answers; });
        session.requestUploadToken([&](std::optional<MailUploadToken>) { ++answers; });

        fuzz::BoardScript script { transport, clock, [&] {
                                      FUZZ_CHECK(
                                          session.reconnectAttempt() <= MailSession::maxReconnectAttempts);
                                      FUZZ_CHECK(answers <= 2);
                                  } };
        script.run(data, size);
        session.disconnect();
        clock.advance(std::chrono::minutes(1));
        // A raw source read off the main thread answers through the event loop.
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // The session hands its packet client (and the transport with its buffers) to deleteLater; with no
    // event loop between inputs, each input's would live until exit.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    FUZZ_CHECK(answers == 2);
    return 0;
}
