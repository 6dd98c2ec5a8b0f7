#include "transfers/TransferClock.h"

#include <QTimer>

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
        [](std::chrono::milliseconds delay, QObject* context, std::function<void()> work) {
            QTimer::singleShot(delay, context, std::move(work));
        },
    };
}

} // namespace tavren
