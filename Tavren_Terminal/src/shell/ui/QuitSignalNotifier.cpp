/*
 * Turns SIGTERM and SIGINT into a Qt signal through a non-blocking pipe, because a signal handler
 * may call only async-signal-safe functions such as write(). The process-wide pipe also marks that
 * a notifier is installed. It is opened before the handlers are set, and the default actions
 * return before it is closed.
 */
#include "shell/ui/QuitSignalNotifier.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace tavren {
namespace {

int pipeFds[2] = { -1, -1 };

void onQuitSignal(int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a quit request.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

QuitSignalNotifier::QuitSignalNotifier(QObject* parent)
    : QObject(parent)
{
    if (pipeFds[0] >= 0 || ::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitSignalNotifier::readPipe);
}

QuitSignalNotifier::~QuitSignalNotifier()
{
    if (!notifier_)
        return;
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void QuitSignalNotifier::readPipe()
{
    char bytes[64];
    bool any = false;
    // Empties the pipe, so three signals waiting together give one quitRequested.
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0)
        any = true;
    if (any)
        emit quitRequested();
}

} // namespace tavren
