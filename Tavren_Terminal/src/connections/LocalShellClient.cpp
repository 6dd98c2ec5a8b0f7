#include "connections/LocalShellClient.h"

#include "connections/ChildExitWatch.h"

#include "TavrenANSI/Log.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace tavren {
namespace {

std::string localBytes(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

// Everything the child needs, made before the fork: the child of a multi-threaded process may only
// make async-signal-safe calls, so it must not allocate, format or look anything up.
class ShellLaunch {
public:
    ShellLaunch(const QString& shellPath, const QStringList& arguments, const QString& workingDirectory)
        : path_(localBytes(shellPath))
        , directory_(localBytes(workingDirectory))
        , chdirPrefix_("tavren: chdir " + directory_ + ": ")
        , execPrefix_("tavren: exec " + path_ + ": ")
    {
        argvStrings_.push_back(path_);
        for (const QString& argument : arguments)
            argvStrings_.push_back(localBytes(argument));
        envStrings_ = environmentWithTerm();
        argv_ = pointersTo(argvStrings_);
        envp_ = pointersTo(envStrings_);
        descriptorLimit_ = openDescriptorLimit();
    }

    [[noreturn]] void runInChild() const noexcept
    {
        resetSignals();
        closeInheritedDescriptors();
        if (::chdir(directory_.c_str()) != 0)
            fail(chdirPrefix_, 126);
        ::execve(path_.c_str(), argv_.data(), envp_.data());
        fail(execPrefix_, 127);
    }

private:
    static std::vector<std::string> environmentWithTerm()
    {
        static constexpr std::string_view term = "TERM=xterm-256color";
        std::vector<std::string> result;
        bool termSet = false;
        for (char** entry = environ; entry && *entry; ++entry) {
            std::string_view variable(*entry);
            if (variable.starts_with("TERM=")) {
                if (!termSet)
                    result.emplace_back(term);
                termSet = true;
                continue;
            }
            result.emplace_back(variable);
        }
        if (!termSet)
            result.emplace_back(term);
        return result;
    }

    static std::vector<char*> pointersTo(std::vector<std::string>& strings)
    {
        std::vector<char*> pointers;
        pointers.reserve(strings.size() + 1);
        for (std::string& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    // For kernels without close_range, which then close one descriptor at a time.
    static int openDescriptorLimit()
    {
        struct rlimit limit { };
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 1 << 20;
        return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
    }

    // The application may ignore SIGPIPE or block signals on its own behalf; a shell gets the defaults.
    static void resetSignals() noexcept
    {
        struct sigaction defaults { };
        defaults.sa_handler = SIG_DFL;
        sigemptyset(&defaults.sa_mask);
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                ::sigaction(signal, &defaults, nullptr);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
    }

    // Sockets, the D-Bus connection, the log and other shells' masters stay with the application.
    void closeInheritedDescriptors() const noexcept
    {
        if (::close_range(3, ~0U, 0) == 0)
            return;
        for (int fd = 3; fd < descriptorLimit_; ++fd)
            ::close(fd);
    }

    static void writeAll(const char* data, size_t size) noexcept
    {
        while (size > 0) {
            ssize_t written = ::write(STDERR_FILENO, data, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            data += written;
            size -= static_cast<size_t>(written);
        }
    }

    // strerrordesc_np reads a constant table and, unlike strerror, needs no locale.
    [[noreturn]] static void fail(const std::string& prefix, int exitCode) noexcept
    {
        int error = errno;
        const char* text = ::strerrordesc_np(error);
        if (!text)
            text = "Unknown error";
        writeAll(prefix.data(), prefix.size());
        writeAll(text, std::strlen(text));
        writeAll("\n", 1);
        ::_exit(exitCode);
    }

    std::string path_;
    std::string directory_;
    std::string chdirPrefix_;
    std::string execPrefix_;
    std::vector<std::string> argvStrings_;
    std::vector<std::string> envStrings_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
    int descriptorLimit_ = 0;
};

void setNonBlockingAndCloseOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void disableAndDelete(QSocketNotifier*& notifier)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->deleteLater();
    notifier = nullptr;
}

} // namespace

const char* LocalShellError::what() const noexcept
{
    return kind_ == Kind::forkptyFailed ? "LocalShellError.forkptyFailed"
                                        : "LocalShellError.alreadyConnected";
}

LocalShellClient::LocalShellClient(QObject* parent)
    : QObject(parent)
{
}

// A client dropped while its shell runs hangs it up; the exit watch's own destructor sees that the
// shell is reaped later.
LocalShellClient::~LocalShellClient()
{
    if (isConnected_ && childPID_ > 1)
        ::killpg(childPID_, SIGHUP);
    releaseMaster();
}

void LocalShellClient::connect(const QString& shellPath, const QStringList& arguments,
    const QString& workingDirectory, quint16 cols, quint16 rows)
{
    // Connected until the exit is reported, also while a shell whose terminal was hung up still runs.
    if (isConnected_)
        throw LocalShellError::alreadyConnected();

    const ShellLaunch launch(shellPath, arguments, workingDirectory);
    struct winsize size { };
    size.ws_row = rows;
    size.ws_col = cols;
    int master = -1;
    pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        int error = errno;
        if (onConnectionFailed)
            onConnectionFailed(
                QStringLiteral("forkpty failed: ") + QString::fromLocal8Bit(std::strerror(error)));
        throw LocalShellError::forkptyFailed(error);
    }
    if (pid == 0)
        launch.runInChild();

    setNonBlockingAndCloseOnExec(master);
    masterFD_ = master;
    childPID_ = pid;
    Log::debug([&] {
        return "[LocalShellClient] spawned " + localBytes(shellPath) + " pid=" + std::to_string(pid)
            + " cols=" + std::to_string(cols) + " rows=" + std::to_string(rows);
    });
    startReadLoop();
    startExitWatch();

    QPointer<LocalShellClient> self(this);
    bool pathChanged = shellPath_ != shellPath;
    shellPath_ = shellPath;
    isConnected_ = true;
    if (pathChanged)
        emit shellPathChanged(shellPath_);
    if (self)
        emit isConnectedChanged(true);
}

void LocalShellClient::send(const QByteArray& bytes)
{
    if (masterFD_ < 0 || bytes.isEmpty())
        return;
    qsizetype start = 0;
    if (pendingInputBytes() == 0) {
        qsizetype written = writeSome(bytes.constData(), bytes.size());
        if (written < 0 || written == bytes.size())
            return;
        start = written;
    }
    qsizetype rest = bytes.size() - start;
    if (pendingInputBytes() + rest > maxPendingInput) {
        Log::debug([&] {
            return "[LocalShellClient] input queue full, dropping " + std::to_string(rest) + " bytes";
        });
        return;
    }
    pendingInput_.append(bytes.constData() + start, rest);
    if (writeNotifier_)
        writeNotifier_->setEnabled(true);
}

void LocalShellClient::resize(quint16 cols, quint16 rows)
{
    if (masterFD_ < 0)
        return;
    struct winsize size { };
    size.ws_row = rows;
    size.ws_col = cols;
    ::ioctl(masterFD_, TIOCSWINSZ, &size);
}

void LocalShellClient::disconnect()
{
    // Process group 1 would be init's and -1 every process we may signal: never either.
    if (!isConnected_ || childPID_ <= 1)
        return;
    ::killpg(childPID_, SIGHUP);
    if (!hangUpTask_.isActive())
        hangUpTask_ = scheduler_->schedule(hangUpGrace, this, [this] { hangUpTerminal(); });
}

// Closing the master is the terminal's own hang-up: the kernel signals the shell's session again and every
// read of the terminal ends, which a shell that missed the signal cannot sleep through.  The exit watch
// stays, and the report follows as for any other exit.
void LocalShellClient::hangUpTerminal()
{
    if (masterFD_ < 0)
        return;
    const int pid = childPID_;
    Log::debug([&] {
        return "[LocalShellClient] pid=" + std::to_string(pid)
            + " outlived its hang-up, closing its terminal";
    });
    closeMaster();
}

LocalShellClient::ExitReport LocalShellClient::decodeWaitStatus(int waitStatus)
{
    if (waitStatus < 0)
        return { -1, std::nullopt };
    int signal = waitStatus & 0x7F;
    if (signal == 0)
        return { (waitStatus >> 8) & 0xFF, std::nullopt };
    return { 128 + signal, signal };
}

void LocalShellClient::startReadLoop()
{
    readNotifier_ = new QSocketNotifier(masterFD_, QSocketNotifier::Read, this);
    QObject::connect(readNotifier_, &QSocketNotifier::activated, this, &LocalShellClient::readAvailable);
    writeNotifier_ = new QSocketNotifier(masterFD_, QSocketNotifier::Write, this);
    writeNotifier_->setEnabled(false);
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, this, &LocalShellClient::writePending);
}

void LocalShellClient::startExitWatch()
{
    exitWatch_ = new ChildExitWatch(childPID_, this);
    exitWatch_->onExit = [this](int waitStatus) { handleExit(waitStatus); };
}

void LocalShellClient::readAvailable()
{
    QPointer<LocalShellClient> self(this);
    for (int i = 0; i < chunksPerNotification; ++i) {
        if (readChunk() != ReadOutcome::delivered || !self || !readNotifier_)
            return;
    }
}

// Reads one chunk into the reused buffer and hands a copy to onDataReceived, which may destroy us:
// nothing of the client is touched after it.
LocalShellClient::ReadOutcome LocalShellClient::readChunk()
{
    ssize_t count;
    do
        count = ::read(masterFD_, readBuffer_.data(), readBuffer_.size());
    while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return ReadOutcome::wouldBlock;
    if (count <= 0) {
        Log::debug([&] {
            return "[LocalShellClient] PTY read returned " + std::to_string(count)
                + ", cancelling read source";
        });
        stopReading();
        return ReadOutcome::ended;
    }
    QByteArray chunk(readBuffer_.data(), static_cast<qsizetype>(count));
    if (onDataReceived)
        onDataReceived(chunk);
    return ReadOutcome::delivered;
}

// The master stays open until the exit is handled (or the hang-up's grace is over), so masterFD never names
// a closed descriptor.
void LocalShellClient::stopReading()
{
    disableAndDelete(readNotifier_);
}

// Output the shell wrote just before it ended (its last words, our own error lines) is still in the
// pseudo-terminal when the exit is seen, and on a busy machine the kernel may not yet have moved its last
// bytes to our side: until the terminal reports its far end closed, we wait a moment for them.  A job
// left running in the background keeps that end open and only costs the short wait.  Returns false
// when a callback destroyed the client.
bool LocalShellClient::drainOutput()
{
    QPointer<LocalShellClient> self(this);
    int waitLeftMs = lastBytesWaitMs;
    for (int i = 0; i < chunksDrainedAtExit && readNotifier_; ++i) {
        ReadOutcome outcome = readChunk();
        if (!self)
            return false;
        if (outcome == ReadOutcome::ended)
            break;
        if (outcome == ReadOutcome::wouldBlock && !waitForLastBytes(waitLeftMs))
            break;
    }
    return true;
}

// True when more may be read: the terminal became readable or its far end closed (the next read then
// says so).  Uses up the time it waited.
bool LocalShellClient::waitForLastBytes(int& waitLeftMs) const
{
    while (waitLeftMs > 0) {
        struct pollfd entry {
            masterFD_, POLLIN, 0
        };
        const int slice = std::min(waitLeftMs, 10);
        int ready = ::poll(&entry, 1, slice);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0)
            return ready > 0;
        waitLeftMs -= slice;
    }
    return false;
}

void LocalShellClient::writePending()
{
    while (pendingInputBytes() > 0) {
        qsizetype written = writeSome(pendingInput_.constData() + pendingOffset_, pendingInputBytes());
        if (written <= 0)
            return;
        pendingOffset_ += written;
    }
    pendingInput_.clear();
    pendingOffset_ = 0;
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}

// Writes what the terminal takes now.  Returns the count written, or -1 after a failure, which drops
// all queued input: a shell whose terminal refuses writes will not read it.
qsizetype LocalShellClient::writeSome(const char* data, qsizetype size)
{
    qsizetype total = 0;
    while (total < size) {
        ssize_t written = ::write(masterFD_, data + total, static_cast<size_t>(size - total));
        if (written >= 0) {
            total += written;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        int error = errno;
        Log::debug(
            [&] { return std::string("[LocalShellClient] PTY write failed: ") + std::strerror(error); });
        dropPendingInput();
        return -1;
    }
    return total;
}

void LocalShellClient::dropPendingInput()
{
    pendingInput_.clear();
    pendingOffset_ = 0;
    if (writeNotifier_)
        writeNotifier_->setEnabled(false);
}

void LocalShellClient::handleExit(int waitStatus)
{
    ExitReport report = decodeWaitStatus(waitStatus);
    int pid = childPID_;
    Log::debug([&] {
        return "[LocalShellClient] child pid=" + std::to_string(pid)
            + " exited status=" + std::to_string(report.status)
            + " signal=" + (report.signal ? std::to_string(*report.signal) : std::string("nil"));
    });
    if (!drainOutput())
        return;

    QPointer<LocalShellClient> self(this);
    releaseMaster();
    isConnected_ = false;
    emit isConnectedChanged(false);
    if (self && onProcessExit)
        onProcessExit(report.status, report.signal);
}

void LocalShellClient::closeMaster()
{
    disableAndDelete(readNotifier_);
    disableAndDelete(writeNotifier_);
    dropPendingInput();
    if (masterFD_ >= 0)
        ::close(masterFD_);
    masterFD_ = -1;
}

void LocalShellClient::releaseMaster()
{
    hangUpTask_.cancel();
    closeMaster();
    if (exitWatch_ && exitWatch_->hasExited()) {
        // It is the caller right now: let it return first.
        exitWatch_->deleteLater();
    } else if (exitWatch_) {
        // The shell still runs; the watch hands it on to be reaped when it ends.
        exitWatch_->onExit = nullptr;
        delete exitWatch_;
    }
    exitWatch_ = nullptr;
    childPID_ = -1;
}

} // namespace tavren
