#pragma once

// Turns fuzz input into what a board does to a session on the scripted transport: records of one kind
// byte, a two-byte length and that many bytes.  Kinds: a JSON frame, raw stream bytes, a step of time,
// and the connection ending and a new one coming up with the marker.
#include "ScriptedTransport.h"

#include "favorites/Favorite.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdint>
#include <functional>

namespace tavren::fuzz {

inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

inline Favorite fuzzBoard()
{
    Favorite board;
    board.name = "Board";
    board.host = "bbs.example";
    board.port = 2323;
    board.isTavren = true;
    return board;
}

struct BoardScript {
    test::ScriptedTransport& transport;
    ManualScheduler& clock;
    std::function<void()> afterEach; // checks the session's invariants

    void run(const uint8_t* data, size_t size)
    {
        static const QByteArray marker("TVP\x01", 4);
        size_t at = 0;
        while (at + 3 <= size) {
            const uint8_t kind = data[at];
            const size_t length = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
            const QByteArray payload(reinterpret_cast<const char*>(data + at + 3), qsizetype(length));
            at += 3 + length;
            switch (kind % 4) {
            case 0:
                transport.deliver(test::ScriptedTransport::frame(1, payload));
                break;
            case 1:
                transport.deliver(payload);
                break;
            case 2:
                clock.advance(std::chrono::milliseconds((length + 1) * 97));
                break;
            case 3:
                transport.lose();
                clock.advance(std::chrono::seconds(31));
                transport.comeUp();
                transport.deliver(marker);
                break;
            }
            afterEach();
        }
    }
};

} // namespace tavren::fuzz
