#pragma once

#include "share/ShareExchange.h"

#include "favorites/ShareBoard.h"
#include "platform/Scheduler.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractSocket;

namespace tavren {

class CertificateTrust;

// One share-mode exchange with a board over a Telnet connection of its own, plain TCP or TLS as the board
// is set up (see ShareExchange for the conversation).  Lives on the main thread, where every socket signal
// and the deadline arrive.  A TLS connection completes its handshake without Qt's own check and is judged
// by CertificateTrust (first use allowed) on `encrypted()`, before a received byte is used.
//
// One `run` per client.  The completion is called exactly once, never from inside `run`: with the reply
// object when the board's "ok" is true, else with the failure.  One deadline of 15 seconds from the start
// covers the connection, the handshake and the reply.  The request line carries the saved password: over
// TLS when the board is set up for it, over plain TCP otherwise, as boards expect; it is never logged.
class ShareClient : public QObject {
    Q_OBJECT

public:
    using Completion = std::function<void(const ShareOutcome&)>;

    static constexpr std::chrono::seconds deadline { 15 };
    // Each read takes at most this much, and one turn of the event loop at most `readsPerTurn` reads.
    static constexpr qint64 readSize = 65536;
    static constexpr int readsPerTurn = 4;
    // What Qt may hold ahead of us; a board that sends faster than we read waits in the kernel's window.
    static constexpr qint64 readBufferSize = 2 * readsPerTurn * readSize;
    // A board that does not read our answers is given up on once this much waits to go out.
    static constexpr qint64 maxQueuedOutput = 1024 * 1024;

    explicit ShareClient(ShareBoard board, QObject* parent = nullptr);
    ~ShareClient() override;

    // The deadline's clock; Scheduler::system() unless set.
    void setScheduler(Scheduler* scheduler);
    // The pin store; CertificateTrust::shared() unless set.
    void setCertificateTrust(CertificateTrust* trust);

    // Begins the exchange with `request` ("action" and its keys; "username" and "password" are added).
    void run(const QString& password, const QJsonObject& request, Completion completion);

    const ShareBoard& board() const { return board_; }
    bool isFinished() const { return finished_; }
    // Whether the connection came up (and, over TLS, its certificate was accepted).
    bool becameReady() const { return ready_; }

    // A port that a connection can be made to.
    static bool isConnectablePort(qint64 port) { return port >= 1 && port <= 65535; }

private:
    CertificateTrust& trust() const;
    void connectSocket();
    void socketConnected();
    void socketEncrypted();
    void socketError();
    void socketDisconnected();
    void becomeReady();
    void readTurn();
    void scheduleReadTurn();
    void handle(const QByteArray& chunk);
    void timedOut();
    void finish(ShareOutcome outcome);

    ShareBoard board_;
    Scheduler* scheduler_ = &Scheduler::system();
    Scheduler::Task deadlineTask_;
    QPointer<CertificateTrust> trust_;
    Completion completion_;
    std::optional<ShareExchange> exchange_;
    QAbstractSocket* socket_ = nullptr;
    bool ready_ = false;
    bool readTurnScheduled_ = false;
    bool finished_ = false;
};

} // namespace tavren
