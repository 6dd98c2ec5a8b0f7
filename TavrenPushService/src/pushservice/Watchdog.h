#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tavren {

// Calls `expire` on a thread of its own once `limit` has passed, unless stopped first: the push service's
// time limit, which must hold while the main thread is stuck in a keyring call.
class Watchdog {
public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> expire);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // `expire` is not called after this returns (unless it is running already, when this waits for it).
    void stop();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
    std::thread thread_;
};

} // namespace tavren
