/*
 * Provides a ViewClock backed by Qt: elapsed time counts from construction, and a single-shot
 * timer runs one pending callback. Starting again replaces that callback and restarts the delay,
 * and stopping drops it. The timer fires from the event loop of its thread, so that loop must be
 * running.
 */
#include "TavrenANSI/view/ViewClock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <utility>

namespace tavren {
namespace {

class SystemViewClock final : public ViewClock {
public:
    SystemViewClock()
    {
        elapsed_.start();
        timer_.setSingleShot(true);
        // Taken out before the call: what it runs may start the clock again with a new call.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (std::function<void()> fire = std::exchange(fire_, nullptr))
                fire();
        });
    }

    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(elapsed_.elapsed()); }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        fire_ = std::move(fire);
        timer_.start(delay);
    }
    void stop() override
    {
        timer_.stop();
        // Also releases whatever the callback had captured.
        fire_ = nullptr;
    }
    bool isActive() const override { return timer_.isActive(); }

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> fire_;
};

} // namespace

std::unique_ptr<ViewClock> ViewClock::system()
{
    return std::make_unique<SystemViewClock>();
}

} // namespace tavren
