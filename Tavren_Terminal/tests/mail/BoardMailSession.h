#pragma once

#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "favorites/Favorite.h"
#include "mail/MailSession.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include <QString>
#include <QUuid>

#include <memory>

namespace tavren::test {

// What a mail session on a scripted board runs on: the test's pins, settings and clocks (the Telnet client's
// and the session's apart, so a test can step one without the other).
struct BoardMailSessionParts {
    CertificateTrust& trust;
    Defaults& defaults;
    Scheduler& clientClock;
    Scheduler& sessionClock;
};

// The favourite of a scripted Tavren board listening on loopback.
inline Favorite loopbackBoardFavorite(quint16 port)
{
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = "Board";
    board.host = "127.0.0.1";
    board.port = port;
    board.isTavren = true;
    return board;
}

// A real Telnet transport to a scripted board: the guidelines count as accepted, the client's timers on
// `clientClock`.
inline std::unique_ptr<TelnetBoardTransport> loopbackBoardTransport(
    CertificateTrust& trust, Scheduler& clientClock)
{
    auto transport = std::make_unique<TelnetBoardTransport>();
    transport->client().setCertificateTrust(&trust);
    transport->client().setGuidelinesLookup([] { return true; });
    transport->client().setScheduler(clientClock);
    return transport;
}

// A mail session that logs in as "alice" to the scripted board on `port`.  `transportOut`, when given, is
// told the transport the session owns.
inline std::unique_ptr<MailSession> boardMailSession(quint16 port, const BoardMailSessionParts& parts,
    const QString& password = "secret", TelnetBoardTransport** transportOut = nullptr)
{
    auto transport = loopbackBoardTransport(parts.trust, parts.clientClock);
    if (transportOut)
        *transportOut = transport.get();
    MailSession::Services services;
    services.transport = std::move(transport);
    services.scheduler = &parts.sessionClock;
    services.defaults = &parts.defaults;
    return std::make_unique<MailSession>(loopbackBoardFavorite(port), "alice", password, std::move(services));
}

} // namespace tavren::test
