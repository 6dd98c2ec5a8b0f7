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

// Time for the board sessions (chat, mail): one-shot work after a delay and the current time.  Sessions
// take a Scheduler so that tests step time by hand (ManualScheduler) and never sleep.
//
// Scheduled work is tied to a context object and never runs once that object is gone, so a timer never
// keeps a session alive or acts on a removed one.  Work runs on the main thread.
class Scheduler {
public:
    // A handle to scheduled work.  Dropping the handle does not cancel; `cancel()` does, and a cancelled
    // task never runs.  An empty handle is valid and cancels nothing.
    class Task {
    public:
        Task() = default;
        void cancel()
        {
            if (cancelled_)
                *cancelled_ = true;
        }
        bool isActive() const { return cancelled_ && !*cancelled_ && !*done_; }

    private:
        friend class Scheduler;
        std::shared_ptr<bool> cancelled_;
        std::shared_ptr<bool> done_;
    };

    virtual ~Scheduler() = default;

    // Runs `work` once after `delay`, unless the task was cancelled or `context` is gone by then.  A null
    // context ties the work to nothing: whatever it needs, it must hold itself.
    Task schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> work);
    virtual QDateTime now() const = 0;

    // The process-wide scheduler on QTimer and the system clock.
    static Scheduler& system();

protected:
    // Calls `fire` after `delay`; `fire` itself checks cancellation and the context.
    virtual void post(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// QTimer and the system clock.
class QtScheduler final : public Scheduler {
public:
    QDateTime now() const override;

protected:
    void post(std::chrono::milliseconds delay, std::function<void()> fire) override;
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
    // Work waiting, cancelled work included until its time comes.
    std::size_t pendingCount() const { return queue_.size(); }

protected:
    void post(std::chrono::milliseconds delay, std::function<void()> fire) override;

private:
    QDateTime start_;
    std::chrono::milliseconds elapsed_ { 0 };
    std::uint64_t sequence_ = 0;
    std::multimap<std::pair<std::chrono::milliseconds, std::uint64_t>, std::function<void()>> queue_;
};

} // namespace tavren
