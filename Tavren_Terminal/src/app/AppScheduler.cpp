/*
 * Runs deferred and repeating work on Qt timers tied to a context object, whose destruction
 * cancels them.
 */
#include "app/AppScheduler.h"

#include <QTimer>

namespace tavren {

AppScheduler::~AppScheduler() = default;

AppScheduler& AppScheduler::standard()
{
    static TimerScheduler scheduler;
    return scheduler;
}

void TimerScheduler::runLater(std::chrono::milliseconds delay, QObject* context, Work work)
{
    QTimer::singleShot(delay, context, std::move(work));
}

void TimerScheduler::runRepeatedly(std::chrono::milliseconds interval, QObject* context, Work work)
{
    // The timer is the context's child, so it ends with it.
    auto* timer = new QTimer(context);
    timer->setInterval(interval);
    QObject::connect(timer, &QTimer::timeout, context, work);
    timer->start();
    // The timer above first fires after a full interval, so this gives the early run; `work` may
    // be moved only here, after the connection copied it.
    QTimer::singleShot(0, context, std::move(work));
}

} // namespace tavren
