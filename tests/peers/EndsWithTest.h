#pragma once

// A peer a test starts ends with the test.  The fixtures stop their peers by their own pids in their
// destructors; this covers the way out that runs no destructor: a test that crashes, aborts or is killed
// at its time limit.  The kernel then sends the peer SIGKILL as its parent goes.
//
//   QProcess server;
//   tavren::endsWithTest(server);
//   server.start("python3", { ... });
//
// The signal follows the thread that started the peer, so peers are started from the test's main thread.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace tavren {

// For a child made with fork(): called in the child before exec, with the pid of the process that forked.
inline void endWithParent(pid_t parent)
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the request took effect.
    if (::getppid() != parent)
        ::_exit(127);
}

inline void endsWithTest(QProcess& process)
{
    process.setChildProcessModifier([parent = ::getpid()] { endWithParent(parent); });
}

} // namespace tavren
