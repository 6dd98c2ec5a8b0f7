#include "connections/ChildExitWatch.h"

#include "TavrenANSI/Log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavren {
namespace {

std::atomic<bool> pidfdEnabled { true };

// The kernel sets close-on-exec on every pidfd.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    if (!pidfdEnabled.load())
        return -1;
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

pid_t waitNoHang(pid_t pid, int& status)
{
    pid_t result;
    do
        result = ::waitpid(pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    return result;
}

// Written once, before the handler is installed, and only read by it afterwards.
int selfPipeWriteEnd = -1;
struct sigaction previousSigchldAction { };

void onSigchld(int signal, siginfo_t* info, void* context)
{
    int savedErrno = errno;
    char byte = 0;
    ssize_t ignored = ::write(selfPipeWriteEnd, &byte, 1); // a full pipe already says "look"
    (void)ignored;
    // Whoever handled SIGCHLD before us still gets to see it.
    if (previousSigchldAction.sa_flags & SA_SIGINFO) {
        if (previousSigchldAction.sa_sigaction)
            previousSigchldAction.sa_sigaction(signal, info, context);
    } else if (previousSigchldAction.sa_handler != SIG_DFL && previousSigchldAction.sa_handler != SIG_IGN) {
        previousSigchldAction.sa_handler(signal);
    }
    errno = savedErrno;
}

// The fallback for kernels without pidfd_open: one SIGCHLD handler for the process and a self-pipe
// read on the main thread.  Made at first use and kept for the rest of the process.
class SigchldPipe {
public:
    static SigchldPipe& instance()
    {
        static SigchldPipe* pipe = new SigchldPipe;
        return *pipe;
    }

    void add(ChildExitWatch* watch) { watches_.push_back(watch); }
    void remove(ChildExitWatch* watch) { std::erase(watches_, watch); }

private:
    SigchldPipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
            int error = errno;
            Log::debug(
                [&] { return std::string("[LocalShellClient] SIGCHLD pipe failed: ") + strerror(error); });
            return;
        }
        readEnd_ = fds[0];
        selfPipeWriteEnd = fds[1];
        struct sigaction action { };
        action.sa_sigaction = onSigchld;
        action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGCHLD, &action, &previousSigchldAction);
        notifier_ = new QSocketNotifier(readEnd_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, [this] { pollAll(); });
    }

    void pollAll()
    {
        char bytes[256];
        while (::read(readEnd_, bytes, sizeof bytes) > 0) { }
        // A watch's callback may end other watches, so work from guarded copies.
        std::vector<QPointer<ChildExitWatch>> current(watches_.begin(), watches_.end());
        for (auto& watch : current) {
            if (watch)
                watch->poll();
        }
    }

    int readEnd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::vector<ChildExitWatch*> watches_;
};

} // namespace

ChildExitWatch::ChildExitWatch(pid_t pid, QObject* parent)
    : QObject(parent)
    , pid_(pid)
{
    pidfd_ = openPidfd(pid);
    usesPidfd_ = pidfd_ >= 0;
    if (usesPidfd_) {
        notifier_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, &ChildExitWatch::poll);
    } else {
        SigchldPipe::instance().add(this);
    }
    // A child that ended before the handler was in place signalled nobody; look once from the event
    // loop, after the owner has had the chance to set onExit.
    QMetaObject::invokeMethod(this, &ChildExitWatch::poll, Qt::QueuedConnection);
}

ChildExitWatch::~ChildExitWatch()
{
    if (reaped_)
        return;
    stopWatching();
    int status = 0;
    if (waitNoHang(pid_, status) == 0 && QCoreApplication::instance()) {
        auto* orphan = new ChildExitWatch(pid_);
        orphan->onExit = [orphan](int) { orphan->deleteLater(); };
    }
}

void ChildExitWatch::setPidfdEnabledForTesting(bool enabled)
{
    pidfdEnabled.store(enabled);
}

void ChildExitWatch::poll()
{
    if (reaped_)
        return;
    int status = 0;
    pid_t result = waitNoHang(pid_, status);
    if (result == 0)
        return;
    if (result < 0 && errno != ECHILD)
        return;
    finish(result == pid_ ? status : -1);
}

void ChildExitWatch::stopWatching()
{
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
        pidfd_ = -1;
    }
    if (!usesPidfd_)
        SigchldPipe::instance().remove(this);
}

void ChildExitWatch::finish(int waitStatus)
{
    reaped_ = true;
    stopWatching();
    if (onExit)
        onExit(waitStatus); // last: it may destroy us
}

} // namespace tavren
