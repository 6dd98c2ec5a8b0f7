/*
 * Waits on a thread of its own for a stop signal and runs the callback if none comes within the
 * limit.
 */
#include "pushservice/Watchdog.h"

namespace tavren {

Watchdog::Watchdog(std::chrono::milliseconds limit, std::function<void()> expire)
{
    thread_ = std::thread([this, limit, expire = std::move(expire)] {
        std::unique_lock lock(mutex_);
        // The predicate catches a stop that came before the wait began and ignores spurious
        // wake-ups.
        if (wake_.wait_for(lock, limit, [this] { return stopped_; }))
            return;
        // Released first, so that stop can take the mutex while the callback runs.
        lock.unlock();
        expire();
    });
}

Watchdog::~Watchdog()
{
    stop();
}

void Watchdog::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
    // A callback may call stop itself; the id check keeps the thread from joining itself. After a
    // first join the thread is no longer joinable, so the destructor's call does nothing more.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

} // namespace tavren
