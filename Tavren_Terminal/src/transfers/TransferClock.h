#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace tavren {

// Time for transfers: a steady clock in seconds (system uptime, which the user's date settings don't move)
// and one-shot timers.  Tests pass a clock they advance by hand, so no test waits for a real time-out.
struct TransferClock {
    using Now = std::function<double()>;
    // Runs `work` once after `delay` on the context's thread; nothing when the context is gone by then.
    using Schedule
        = std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> work)>;

    Now now;
    Schedule schedule;

    // CLOCK_MONOTONIC and QTimer::singleShot.
    static TransferClock system();
};

} // namespace tavren
