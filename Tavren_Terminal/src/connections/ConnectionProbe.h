#pragma once

#include "platform/Scheduler.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QAbstractSocket;

namespace tavren {

// Tells whether a host and port answer like a Tavren board: within the time limit the server must send
// IAC DO NEW-ENVIRON, the request with which such a board starts its automatic login.  Every other
// outcome (unreachable, refused, silent, closed, anything else sent) is no.  The probe never sends a
// byte.  Over TLS any certificate is taken, since nothing is sent and only the answer is used.
class ConnectionProbe : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds timeLimit { 3000 };
    static constexpr qint64 maxReadSize = 4096;

    // Calls `done` exactly once with the answer, from the event loop of the calling thread and never
    // before `check` returns, unless `context` is gone by then.  The time limit is `timeLimit`, run out
    // through `scheduler` (tests step their own, so that they say when the time is up instead of
    // waiting for it).
    static void check(const QString& host, quint16 port, bool usesTLS, QObject* context,
        std::function<void(bool)> done, Scheduler& scheduler = Scheduler::system());

    // Finds IAC DO NEW-ENVIRON in a stream fed in pieces; the three bytes may be split across pieces.
    class SignatureMatcher {
    public:
        bool feed(QByteArrayView bytes);

    private:
        int matched_ = 0;
    };

private:
    ConnectionProbe(QObject* context, std::function<void(bool)> done);
    void start(const QString& host, quint16 port, bool usesTLS, Scheduler& scheduler);
    void readAvailable();
    void finish(bool answer);

    QPointer<QObject> context_;
    bool hasContext_ = false;
    std::function<void(bool)> done_;
    QAbstractSocket* socket_ = nullptr;
    SignatureMatcher matcher_;
    bool ready_ = false;
    bool finished_ = false;
};

} // namespace tavren
