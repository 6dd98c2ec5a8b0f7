#pragma once

#include <QObject>

#include <functional>

#include <sys/types.h>

class QSocketNotifier;

namespace tavren {

// Watches one child process of ours for its exit and reaps it, on the thread that made the watch.
// A pidfd is used where the kernel offers one; otherwise a process-wide SIGCHLD handler writes to a
// self-pipe and every watch polls its own child with waitpid(WNOHANG), so other children are untouched.
//
// A watch destroyed before its child ended hands the child to a watch of its own that reaps it later,
// so no zombie is left behind either way.
class ChildExitWatch : public QObject {
    Q_OBJECT

public:
    explicit ChildExitWatch(pid_t pid, QObject* parent = nullptr);
    ~ChildExitWatch() override;

    ChildExitWatch(const ChildExitWatch&) = delete;
    ChildExitWatch& operator=(const ChildExitWatch&) = delete;

    // Called once, after the child has been reaped, with its wait status; -1 when the child was reaped
    // by someone else and its status is unknown.  The callback may destroy the watch.
    std::function<void(int waitStatus)> onExit;

    pid_t pid() const { return pid_; }
    bool usesPidfd() const { return usesPidfd_; }
    bool hasExited() const { return reaped_; }

    // Makes new watches use the SIGCHLD fallback, as on a kernel without pidfd_open.
    static void setPidfdEnabledForTesting(bool enabled);

    // Reaps the child if it has ended; runs onExit when it has.  The fallback calls it on every SIGCHLD.
    void poll();

private:
    void stopWatching();
    void finish(int waitStatus);

    pid_t pid_;
    int pidfd_ = -1;
    bool usesPidfd_ = false;
    QSocketNotifier* notifier_ = nullptr;
    bool reaped_ = false;
};

} // namespace tavren
