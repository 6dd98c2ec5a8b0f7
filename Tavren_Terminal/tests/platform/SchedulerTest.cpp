/*
 * Tests the two schedulers: the system one, whose tasks are QTimers parented to the context
 * object, and the manual one, whose time moves only when advance is called. Both return a Task
 * that can cancel the work, and in both, repeating work first runs without waiting for its
 * interval.
 */
#include "platform/Scheduler.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace tavren {
namespace {

int activeTimers(const QObject& owner)
{
    int active = 0;
    // Finds stopped timers that still await deletion too, hence the check for active ones.
    for (const QTimer* timer : owner.findChildren<QTimer*>())
        active += timer->isActive() ? 1 : 0;
    return active;
}

// A session that reschedules on every keystroke cancels thousands of tasks: none may leave a timer behind.
TEST(SystemScheduler, CancelledTasksLeaveNoTimers)
{
    QObject context;
    std::vector<Scheduler::Task> tasks;
    for (int i = 0; i < 500; ++i)
        tasks.push_back(Scheduler::system().schedule(1h, &context, [] {}));
    tasks.push_back(Scheduler::system().scheduleRepeatedly(1h, &context, [] {}));
    EXPECT_EQ(activeTimers(context), 501);

    for (Scheduler::Task& task : tasks)
        task.cancel();
    EXPECT_EQ(activeTimers(context), 0);
    // Cancelling stops a timer at once but deletes it later, so the posted deletions are delivered
    // by hand before looking for leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context.findChildren<QTimer*>().isEmpty());
}

TEST(SystemScheduler, FiredTimerIsDeletedAndCancelInsideWorkIsSafe)
{
    QObject context;
    int runs = 0;
    Scheduler::Task repeating;
    repeating = Scheduler::system().scheduleRepeatedly(1h, &context, [&] {
        ++runs;
        repeating.cancel();
    });
    // The returned task is dropped, and the work still runs.
    Scheduler::system().schedule(0ms, &context, [&] { ++runs; });
    // The repeating work must run on its first turn and not an hour later; the limit of five turns
    // ends the loop if it does not.
    for (int turn = 0; turn < 5 && runs < 2; ++turn)
        QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(repeating.isActive());
    EXPECT_TRUE(context.findChildren<QTimer*>().isEmpty());
}

TEST(ManualScheduler, RunsDueWorkInOrderAndDropsCancelledWork)
{
    ManualScheduler clock;
    std::vector<int> order;
    QObject context;
    Scheduler::Task later = clock.schedule(20ms, &context, [&] { order.push_back(20); });
    clock.schedule(10ms, &context, [&] { order.push_back(10); });
    Scheduler::Task ticking = clock.scheduleRepeatedly(15ms, &context, [&] { order.push_back(0); });
    Scheduler::Task cancelled = clock.schedule(5ms, &context, [&] { order.push_back(5); });
    cancelled.cancel();
    EXPECT_EQ(clock.pendingCount(), 3u);

    clock.advance(30ms);
    // The repeating work runs at 0, 15 and 30 ms, the others at 10 and 20 ms; work due exactly at
    // the end of the advance is included.
    EXPECT_EQ(order, (std::vector<int> { 0, 10, 0, 20, 0 }));
    EXPECT_FALSE(later.isActive());
    ticking.cancel();
    EXPECT_EQ(clock.pendingCount(), 0u);
    clock.advance(1h);
    EXPECT_EQ(order.size(), 5u);
}

TEST(ManualScheduler, WorkOfAGoneContextNeverRunsAndLateCancelIsHarmless)
{
    int runs = 0;
    Scheduler::Task task;
    {
        // The task is declared outside this block so that it outlives the clock.
        ManualScheduler clock;
        auto context = std::make_unique<QObject>();
        task = clock.schedule(1h, context.get(), [&] { ++runs; });
        clock.schedule(1ms, context.get(), [&] { ++runs; });
        clock.scheduleRepeatedly(1ms, context.get(), [&] { ++runs; });
        context.reset();
        clock.advance(10ms);
    }
    task.cancel(); // after the scheduler is gone
    EXPECT_EQ(runs, 0);
}

} // namespace
} // namespace tavren
