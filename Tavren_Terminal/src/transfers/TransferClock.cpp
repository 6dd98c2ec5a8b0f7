/*
 * Pairs a monotonic clock, read as seconds with the nanoseconds as fraction, with the system's
 * scheduler.
 */
#include "transfers/TransferClock.h"

#include <ctime>

namespace tavren {

TransferClock TransferClock::system()
{
    return {
        [] {
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
        },
        &Scheduler::system(),
    };
}

} // namespace tavren
