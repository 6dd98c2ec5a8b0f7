/*
 * Runs work once or repeatedly after a delay, on Qt timers or on a clock that moves by hand.
 * Scheduler wraps the work in a closure that checks the task's shared state and the context, then
 * hands it to the subclass's post or postRepeating. What these return is stored in that state as
 * the release, which cancel() runs to drop the pending call. The waiting closure holds the state
 * strongly while the release holds the timer or queue weakly, so neither keeps the other alive.
 */
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace tavren {

namespace {

QTimer* makeTimer(QObject* context, std::chrono::milliseconds interval, bool singleShot)
{
    auto* timer = new QTimer(context ? context : QCoreApplication::instance());
    timer->setSingleShot(singleShot);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(interval);
    return timer;
}

// Stopped at once; deleted once control is back in the event loop, since a task may be cancelled from
// inside its own timer's signal.
Scheduler::Work releaseOf(QTimer* timer)
{
    // Deleting the context deletes its timer too, so a release run after that finds a null pointer
    // and does nothing.
    return [timer = QPointer<QTimer>(timer)] {
        if (!timer)
            return;
        timer->stop();
        timer->deleteLater();
    };
}

} // namespace

void Scheduler::Task::cancel()
{
    if (!state_)
        return;
    state_->cancelled = true;
    // Emptied before it runs, so a second cancel() finds nothing to release.
    if (std::function<void()> release = std::exchange(state_->release, {}))
        release();
}

Scheduler::Task Scheduler::schedule(std::chrono::milliseconds delay, QObject* context, Work work)
{
    Task task;
    task.state_ = std::make_shared<Task::State>();
    QPointer<QObject> guard(context);
    // A null guard at firing time could mean no context or a deleted one; this flag tells them
    // apart.
    const bool hasContext = context != nullptr;
    // The assignment happens after post returns, so post must never call the closure directly: the
    // release it clears would be put back.
    task.state_->release
        = post(delay, context, [guard, hasContext, state = task.state_, work = std::move(work)] {
              state->release = {};
              if (state->cancelled || state->done || (hasContext && !guard))
                  return;
              // Set before the work runs, so isActive() is already false inside it.
              state->done = true;
              work();
          });
    return task;
}

Scheduler::Task Scheduler::scheduleRepeatedly(std::chrono::milliseconds interval, QObject* context, Work work)
{
    Task task;
    task.state_ = std::make_shared<Task::State>();
    QPointer<QObject> guard(context);
    const bool hasContext = context != nullptr;
    // The release stays in place between rounds, so the work can cancel its own task from inside a
    // round.
    task.state_->release
        = postRepeating(interval, context, [guard, hasContext, state = task.state_, work = std::move(work)] {
              if (state->cancelled || (hasContext && !guard))
                  return;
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

Scheduler::Release QtScheduler::post(std::chrono::milliseconds delay, QObject* context, Work fire)
{
    QTimer* timer = makeTimer(context, delay, true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fire = std::move(fire)] {
        // Before fire(), because the work may delete the context and this timer with it. The same
        // holds for setInterval in postRepeating.
        timer->deleteLater();
        fire();
    });
    timer->start();
    return releaseOf(timer);
}

Scheduler::Release QtScheduler::postRepeating(std::chrono::milliseconds interval, QObject* context, Work fire)
{
    // The first round comes as soon as the event loop runs; then the timer takes its real interval.
    QTimer* timer = makeTimer(context, std::chrono::milliseconds(0), false);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, interval, fire = std::move(fire)] {
        if (timer->intervalAsDuration() != interval)
            timer->setInterval(interval);
        fire();
    });
    timer->start();
    return releaseOf(timer);
}

ManualScheduler::ManualScheduler(QDateTime start)
    : start_(std::move(start))
{
}

Scheduler::Release ManualScheduler::post(std::chrono::milliseconds delay, QObject*, Work fire)
{
    // A negative delay counts as due now; otherwise advance would move the clock backwards.
    return enqueue(elapsed_ + std::max(delay, std::chrono::milliseconds(0)), Call { std::move(fire) });
}

Scheduler::Release ManualScheduler::postRepeating(std::chrono::milliseconds interval, QObject*, Work fire)
{
    // At least 1 ms, since zero marks a one-shot call.
    return enqueue(elapsed_, Call { std::move(fire), std::max(interval, std::chrono::milliseconds(1)) });
}

Scheduler::Release ManualScheduler::enqueue(std::chrono::milliseconds due, Call call)
{
    const std::uint64_t sequence = sequence_++;
    queue_->emplace(Key { due, sequence }, std::move(call));
    return [queue = std::weak_ptr(queue_), sequence] {
        const std::shared_ptr<Queue> waiting = queue.lock();
        if (!waiting)
            return;
        // Searched by sequence alone, because repeating work changes its due time each round but
        // keeps its number.
        const auto found = std::find_if(waiting->begin(), waiting->end(),
            [sequence](const Queue::value_type& entry) { return entry.first.second == sequence; });
        if (found != waiting->end())
            waiting->erase(found);
    };
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    // With repeating work every 100 ms queued at 0, advance(250) runs it at 0, 100 and 200, leaves
    // it due at 300 and ends at 250.
    const std::chrono::milliseconds target = elapsed_ + by;
    while (!queue_->empty() && queue_->begin()->first.first <= target) {
        auto first = queue_->begin();
        const Key key = first->first;
        // The clock stands at the call's own due time while it runs, so delays it schedules count
        // from there.
        elapsed_ = key.first;
        Call call = std::move(first->second);
        queue_->erase(first);
        if (call.interval.count() > 0) {
            // Back in the queue before it runs, so that the work may cancel its own task.
            queue_->emplace(Key { key.first + call.interval, key.second }, Call { call.fire, call.interval });
        }
        call.fire();
    }
    elapsed_ = target;
}

} // namespace tavren
