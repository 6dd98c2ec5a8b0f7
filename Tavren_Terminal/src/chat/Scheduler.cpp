/*
 * Posts one-shot work and drops it at fire time if it was cancelled, has already run or has lost
 * its context. Both schedulers only supply the clock and the posting, so these checks live once,
 * in the closure schedule builds.
 */
#include "chat/Scheduler.h"

#include <QCoreApplication>
#include <QTimer>

namespace tavren {

Scheduler::Task Scheduler::schedule(
    std::chrono::milliseconds delay, QObject* context, std::function<void()> work)
{
    Task task;
    task.cancelled_ = std::make_shared<bool>(false);
    task.done_ = std::make_shared<bool>(false);
    QPointer<QObject> guard(context);
    // A null guard alone can't tell a context that was destroyed from one that was never given.
    const bool hasContext = context != nullptr;
    post(delay, [guard, hasContext, cancelled = task.cancelled_, done = task.done_, work = std::move(work)] {
        if (*cancelled || *done || (hasContext && !guard))
            return;
        *done = true;
        work();
    });
    return task;
}

Scheduler& Scheduler::system()
{
    static QtScheduler instance;
    return instance;
}

QDateTime QtScheduler::now() const
{
    return QDateTime::currentDateTimeUtc();
}

void QtScheduler::post(std::chrono::milliseconds delay, std::function<void()> fire)
{
    // The timer's own context is the application object: the work's context is checked by `fire`.
    QTimer::singleShot(delay, Qt::PreciseTimer, QCoreApplication::instance(), std::move(fire));
}

ManualScheduler::ManualScheduler(QDateTime start)
    : start_(std::move(start))
{
}

void ManualScheduler::post(std::chrono::milliseconds delay, std::function<void()> fire)
{
    queue_.emplace(std::make_pair(elapsed_ + std::max(delay, std::chrono::milliseconds(0)), sequence_++),
        std::move(fire));
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const std::chrono::milliseconds target = elapsed_ + by;
    while (!queue_.empty() && queue_.begin()->first.first <= target) {
        // The entry leaves the queue before it runs, because the work may post more. From time 0,
        // advance(15) runs work due at 10; if that posts a delay of 3, it lands at 13 and runs in
        // this call too.
        auto first = queue_.begin();
        elapsed_ = first->first.first;
        std::function<void()> fire = std::move(first->second);
        queue_.erase(first);
        fire();
    }
    elapsed_ = target;
}

} // namespace tavren
