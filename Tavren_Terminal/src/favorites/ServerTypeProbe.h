#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "connections/ConnectionProbe.h"

#include <chrono>
#include <cstdint>
#include <functional>

class QAbstractSocket;

namespace tavren {

// Finds out whether a host and port lead to a Tavren board, for the favourite editor.  The first sign is the
// board asking IAC DO NEW-ENVIRON within the time limit; since ordinary board servers ask for it too, a board
// that does is then confirmed by the status-only exchange (`TavrenConfirmation`), which never sends a login.
// A board that cannot be reached says nothing about what it runs, so that outcome is kept apart.
class ServerTypeProbe : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        tavren, // asked for NEW-ENVIRON and confirmed as a Tavren board
        notTavren, // connected, but no request within the limit, closed by the board, or not confirmed
        unreachable, // refused, unresolvable, a failed TLS handshake, or no connection within the limit
    };

    using Done = std::function<void(Outcome)>;
    // The confirming step: calls back once with whether the board answered as a Tavren board.
    using Confirm = std::function<void(
        const QString& host, quint16 port, bool usesTLS, QObject* context, std::function<void(bool)> done)>;

    static constexpr std::chrono::milliseconds timeLimit = ConnectionProbe::timeLimit;
    // How long the board may stay silent after its last option request before the probe takes its
    // negotiation as ended and hangs up.
    static constexpr std::chrono::milliseconds settleTime { 300 };

    struct Options {
        std::chrono::milliseconds limit = timeLimit;
        std::chrono::milliseconds settle = settleTime;
        // `TavrenConfirmation::check` when not given.
        Confirm confirm;
    };

    // Calls `done` once, from the event loop and never inside `check`, unless `context` is gone by then. Over
    // TLS any certificate is taken for the first step, which sends nothing.
    static void check(
        const QString& host, quint16 port, bool usesTLS, QObject* context, Done done, Options options);
    static void check(const QString& host, quint16 port, bool usesTLS, QObject* context, Done done);

private:
    ServerTypeProbe(QObject* context, Done done, Options options);
    void start(const QString& host, quint16 port, bool usesTLS);
    void readAvailable();
    void connectedNow();
    void finish(Outcome outcome);
    void confirm();
    void refuseOptions(const QByteArray& chunk);
    void settle();

    QPointer<QObject> context_;
    bool hasContext_ = false;
    Done done_;
    Options options_;
    QString host_;
    quint16 port_ = 0;
    bool usesTLS_ = false;
    QAbstractSocket* socket_ = nullptr;
    QTimer timer_;
    ConnectionProbe::SignatureMatcher matcher_;
    bool connected_ = false;
    bool finished_ = false;
    // After the request was seen: the probe waits for the board's negotiation to end before it hangs up,
    // since a board left in the middle of it may keep the node busy until its own wait runs out.
    bool settling_ = false;
    bool boardMovedOn_ = false; // the board sent text after its requests
    QTimer settleTimer_;
    // Where the reading of Telnet commands stands between chunks.
    enum class Command { none, iac, option, subnegotiation, subnegotiationIac };
    Command command_ = Command::none;
    std::uint8_t verb_ = 0;
};

} // namespace tavren
