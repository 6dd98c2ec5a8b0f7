#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace tavren::testing_wait {

// One turn of a test's wait loop: handles what has arrived, or sleeps in the event dispatcher until
// something does or `ms` have passed.  processEvents(AllEvents, ms) returns at once when nothing is
// pending, so a loop around it spun a core while the peer it waited for needed that core.
inline void processEventsOrSleep(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs the event loop until `condition` holds; false when `timeout` passed first.  A turn sleeps at most
// `turn` and never past the deadline, so a short settle stays short.  The tests' own waits are this one
// with their bounds.
template <typename Condition>
bool waitUntil(Condition&& condition, std::chrono::milliseconds timeout,
    std::chrono::milliseconds turn = std::chrono::milliseconds(20))
{
    const QDeadlineTimer deadline(timeout);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        processEventsOrSleep(int(std::clamp<qint64>(deadline.remainingTime(), 1, turn.count())));
    }
    return true;
}

} // namespace tavren::testing_wait
