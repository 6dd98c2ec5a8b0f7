#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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

} // namespace tavren::testing_wait
