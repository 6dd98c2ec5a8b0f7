#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimeZone>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

namespace tavren {

// The application's time: one-shot and repeating work after a delay, and the current time.  Everything that
// waits (sessions, views, the application state) takes a Scheduler, so that tests step time by hand
// (ManualScheduler) and never sleep.
//
// Scheduled work is tied to a context object and never runs once that object is gone, so a timer never
// keeps a session alive or acts on a removed one.  Main thread only; work runs there.
class Scheduler {
public:
    using Work = std::function<void()>;

    // A handle to scheduled work.  Dropping the handle does not cancel; `cancel()` does: the work never runs
    // again and whatever waits for it (the real scheduler's timer) is released at once.  An empty handle is
    // valid and cancels nothing.
    class Task {
    public:
        Task() = default;
        void cancel();
        bool isActive() const { return state_ && !state_->cancelled && !state_->done; }

    private:
        friend class Scheduler;
        struct State {
            bool cancelled = false;
            bool done = false;
            std::function<void()> release; // drops the pending call; empty while none is pending
        };
        std::shared_ptr<State> state_;
    };

    virtual ~Scheduler() = default;

    // Runs `work` once after `delay`, unless the task was cancelled or `context` is gone by then.  A null
    // context ties the work to nothing: whatever it needs, it must hold itself.
    Task schedule(std::chrono::milliseconds delay, QObject* context, Work work);
    // Runs `work` as soon as the event loop runs, then every `interval`, until the task is cancelled or
    // `context` is gone.
    Task scheduleRepeatedly(std::chrono::milliseconds interval, QObject* context, Work work);
    virtual QDateTime now() const = 0;

    // The process-wide scheduler on QTimer and the system clock.
    static Scheduler& system();

protected:
    using Release = std::function<void()>;
    // Calls `fire` after `delay` unless the returned release is called first; `fire` itself checks
    // cancellation and the context, which is where a timer may live.
    virtual Release post(std::chrono::milliseconds delay, QObject* context, Work fire) = 0;
    // Calls `fire` as soon as the event loop runs, then every `interval`, until the release is called.
    virtual Release postRepeating(std::chrono::milliseconds interval, QObject* context, Work fire) = 0;
};

// QTimer and the system clock: one timer per task, a child of the work's context (so that it ends with
// it), stopped and deleted when a one-shot fires or the task is cancelled.
class QtScheduler final : public Scheduler {
public:
    QDateTime now() const override;

protected:
    Release post(std::chrono::milliseconds delay, QObject* context, Work fire) override;
    Release postRepeating(std::chrono::milliseconds interval, QObject* context, Work fire) override;
};

// Time that moves only when a test says so.  `advance` runs everything that falls due, in order of due
// time (then of scheduling), including work scheduled by work that ran.
class ManualScheduler final : public Scheduler {
public:
    explicit ManualScheduler(
        QDateTime start = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));

    QDateTime now() const override { return start_.addMSecs(elapsed_.count()); }
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    void advance(std::chrono::milliseconds by);
    // Calls waiting; a cancelled task's call is gone at once, as the real scheduler's timer is.
    std::size_t pendingCount() const { return queue_->size(); }

protected:
    Release post(std::chrono::milliseconds delay, QObject* context, Work fire) override;
    Release postRepeating(std::chrono::milliseconds interval, QObject* context, Work fire) override;

private:
    // Due time, then the order of scheduling; repeating work keeps its place among equal times.
    using Key = std::pair<std::chrono::milliseconds, std::uint64_t>;
    struct Call {
        Work fire;
        std::chrono::milliseconds interval { 0 }; // zero: once
    };
    using Queue = std::map<Key, Call>;

    Release enqueue(std::chrono::milliseconds due, Call call);

    QDateTime start_;
    std::chrono::milliseconds elapsed_ { 0 };
    std::uint64_t sequence_ = 0;
    // Shared with the releases, which may outlive the scheduler in a test's teardown.
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
};

} // namespace tavren
