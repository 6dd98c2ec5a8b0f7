#pragma once

#include "platform/Scheduler.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace tavren {

class ChildExitWatch;

// What `LocalShellClient::connect` throws.  It carries no readable text of its own: the message for
// the user goes through `onConnectionFailed`.
class LocalShellError : public std::exception {
public:
    enum class Kind { forkptyFailed, alreadyConnected };

    static LocalShellError forkptyFailed(int error) { return LocalShellError(Kind::forkptyFailed, error); }
    static LocalShellError alreadyConnected() { return LocalShellError(Kind::alreadyConnected, 0); }

    Kind kind() const { return kind_; }
    // The errno of the failed forkpty; 0 for alreadyConnected.
    int error() const { return error_; }
    const char* what() const noexcept override;

private:
    LocalShellError(Kind kind, int error)
        : kind_(kind)
        , error_(error)
    {
    }
    Kind kind_;
    int error_;
};

// A shell on the user's own machine, in a pseudo-terminal.  Everything runs on the thread that owns
// the client (the main thread): the master is non-blocking and watched by socket notifiers, so output,
// queued input and the exit report never stall the window, and every `on…` callback is called there.
// A callback that is done with the client releases it with deleteLater(); events after that are dropped.
class LocalShellClient : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(QString shellPath READ shellPath NOTIFY shellPathChanged)

public:
    // The shell's exit: its exit code and no signal, or 128 + s and the signal s that killed it.
    struct ExitReport {
        int status = 0;
        std::optional<int> signal;
        bool operator==(const ExitReport&) const = default;
    };

    static constexpr qsizetype readChunkSize = 4096;
    // Reads per notification, so that a shell that floods output cannot starve the event loop.
    static constexpr int chunksPerNotification = 16;
    // Output still buffered when the shell has ended is read up to this many chunks before the report.
    static constexpr int chunksDrainedAtExit = 256;
    // How long an exit waits, at most, for output still on its way through the terminal.
    static constexpr int lastBytesWaitMs = 100;
    // Input waiting for the shell to read it.  Beyond this, new input is dropped: the queue is fed by
    // replies to the shell's own output too, and a shell that never reads must not exhaust memory.
    static constexpr qsizetype maxPendingInput = qsizetype(64) * 1024 * 1024;
    // How long a hung-up shell has to end by itself before its terminal is hung up as well.  An interactive
    // bash that gets the signal just as it starts to read a line acts on it only with its next input, which
    // a hung-up window never sends; the terminal's hang-up ends that read.
    static constexpr std::chrono::milliseconds hangUpGrace { 2000 };

    explicit LocalShellClient(QObject* parent = nullptr);
    ~LocalShellClient() override;

    LocalShellClient(const LocalShellClient&) = delete;
    LocalShellClient& operator=(const LocalShellClient&) = delete;

    std::function<void(const QByteArray& data)> onDataReceived;
    std::function<void(int status, std::optional<int> signal)> onProcessExit;
    std::function<void(const QString& message)> onConnectionFailed;

    // Spawns the shell and returns once it runs.  Throws LocalShellError.  A bad working directory or
    // shell path is not an error here: the shell's side prints a line and exits with 126 or 127.
    void connect(const QString& shellPath, const QStringList& arguments, const QString& workingDirectory,
        quint16 cols, quint16 rows);
    // Queues the bytes for the shell's terminal and writes what it takes now; the rest follows as the
    // shell reads.  Does nothing without a shell.
    void send(const QByteArray& bytes);
    void resize(quint16 cols, quint16 rows);
    // Hangs up the shell's process group; the exit report follows as for any other exit.  What the shell
    // says on its way out is still shown; a shell that still runs after `hangUpGrace` has its terminal hung
    // up too, after which nothing more it writes is read.
    void disconnect();
    // The time of the hang-up's grace; the system's unless set.  It must outlive the client.
    void setScheduler(Scheduler& scheduler) { scheduler_ = &scheduler; }

    bool isConnected() const { return isConnected_; }
    QString shellPath() const { return shellPath_; }
    int masterFD() const { return masterFD_; }
    int childPID() const { return childPID_; }
    qsizetype pendingInputBytes() const { return pendingInput_.size() - pendingOffset_; }

    static ExitReport decodeWaitStatus(int waitStatus);

signals:
    void isConnectedChanged(bool isConnected);
    void shellPathChanged(const QString& shellPath);

private:
    enum class ReadOutcome { delivered, wouldBlock, ended };

    void startReadLoop();
    void startExitWatch();
    void readAvailable();
    ReadOutcome readChunk();
    void stopReading();
    bool drainOutput();
    bool waitForLastBytes(int& waitLeftMs) const;
    void writePending();
    qsizetype writeSome(const char* data, qsizetype size);
    void dropPendingInput();
    void handleExit(int waitStatus);
    void hangUpTerminal();
    void closeMaster();
    void releaseMaster();

    bool isConnected_ = false;
    QString shellPath_;
    int masterFD_ = -1;
    int childPID_ = -1;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    ChildExitWatch* exitWatch_ = nullptr;
    Scheduler* scheduler_ = &Scheduler::system();
    Scheduler::Task hangUpTask_;
    QByteArray pendingInput_;
    qsizetype pendingOffset_ = 0;
    std::array<char, readChunkSize> readBuffer_ {};
};

} // namespace tavren
