#pragma once

#include "platform/Scheduler.h"

#include <functional>

namespace tavren {

// Time for transfers: a steady clock in seconds (system uptime, which the user's date settings don't move)
// for the rates, and the scheduler of their timers.  Tests pair a scheduler they step by hand with a clock
// that follows it, so no test waits for a real time-out.
struct TransferClock {
    using Now = std::function<double()>;

    Now now;
    Scheduler* scheduler = &Scheduler::system();

    // CLOCK_MONOTONIC and the system's scheduler.
    static TransferClock system();
};

} // namespace tavren
