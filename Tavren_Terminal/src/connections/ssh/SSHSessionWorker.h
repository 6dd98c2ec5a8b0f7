#pragma once

#include "connections/ConnectFailure.h"
#include "connections/ssh/ClientAuthDelegate.h"
#include "connections/ssh/HostKeyCheckDelegate.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <variant>

namespace tavren {

struct LibsshLibrary;

// One SSH attempt and the session that follows it, run with libssh's blocking calls on a thread of its
// own.  libssh sessions are not shared between threads, so every libssh call happens in `run()`; the
// other threads only queue commands and wake it.  The events are called on the worker thread and must
// do no more than post.
class SSHSessionWorker {
public:
    struct Failure {
        QString error;
        ClientAuthDelegate auth;
        HostKeyCheckDelegate hostCheck;
        bool authenticated = false;
        // Set when the board was never reached.
        std::optional<ConnectFailure::Kind> connectFailure;
        // A sentence for the terminal about a failure that is neither the board's nor the login's.
        std::optional<QString> notice;
    };
    struct Events {
        std::function<void()> channelOpened;
        std::function<void(std::optional<QString> firstTrusted)> connected;
        std::function<void(QByteArray bytes)> data;
        std::function<void(Failure failure)> failed;
        std::function<void(bool cleanly)> closed;
        // Everything sent so far has been handed to the channel (the queue of output ran empty).
        std::function<void()> outputTaken;
    };
    struct Target {
        QString host;
        quint16 port = 22;
        int columns = 80;
        int rows = 24;
    };

    // Received bytes the main thread has not taken yet; above this the worker stops reading, and the
    // server's window fills instead of our memory.
    static constexpr qint64 maximumUndelivered = 4 * 1024 * 1024;
    // Bytes queued for a server that takes nothing (its window stays shut): past this the session
    // counts as stuck, and stop() no longer waits to close it in order.
    static constexpr qint64 maximumQueuedOutput = 16 * 1024 * 1024;
    static constexpr int connectTimeoutMs = 10000;
    // A login step the server leaves unanswered this long fails.
    static constexpr int authTimeoutMs = 20000;

    // Where libssh comes from (LibsshLibrary::shared, or a library that is missing in tests); called on the
    // worker's thread, so that the first connection loads the library there.
    using LibraryOpener = const LibsshLibrary* (*)();

    SSHSessionWorker(Target target, ClientAuthDelegate auth, HostKeyCheckDelegate hostCheck, Events events,
        LibraryOpener library);
    ~SSHSessionWorker();
    SSHSessionWorker(const SSHSessionWorker&) = delete;
    SSHSessionWorker& operator=(const SSHSessionWorker&) = delete;

    // The thread body.
    void run();

    // From any thread.
    void send(QByteArray bytes);
    void resize(int columns, int rows);
    // Ends the attempt or session without reporting anything: a blocking step is interrupted by shutting
    // the socket down, an established session is closed in order.
    void stop();
    void delivered(qint64 bytes);
    // Bytes handed to send() and not yet written to the channel.
    qint64 queuedOutput() const { return queuedOutput_.load(); }

private:
    struct Size {
        int columns;
        int rows;
    };
    using Command = std::variant<QByteArray, Size>;
    enum class Phase { connecting, session, done };
    enum class End { stopped, clean, lost };
    class Session;

    bool stopRequested();
    void wake();
    void drainWake();
    int connectSocket(QString& error);
    std::optional<ConnectFailure::Kind> connectFailure_;
    std::optional<QString> notice_;
    void setPhase(Phase phase);
    void releaseSocket();
    void fail(const QString& error, bool authenticated);
    std::optional<QString> establish(Session& session, bool& authenticated);
    bool authenticate(Session& session, QString& error);
    bool authenticateSteps(Session& session, QString& error);
    int authStep(Session& session, const std::function<int()>& step);
    End pump(Session& session);
    bool runCommands(Session& session);

    Target target_;
    ClientAuthDelegate auth_;
    HostKeyCheckDelegate hostCheck_;
    Events events_;
    LibraryOpener library_;

    std::mutex mutex_; // guards the four fields below
    std::deque<Command> commands_;
    bool stopping_ = false;
    int socketFd_ = -1;
    Phase phase_ = Phase::connecting;

    int wakeFd_ = -1;
    std::atomic<qint64> undelivered_ { 0 };
    std::atomic<qint64> queuedOutput_ { 0 };
};

} // namespace tavren
