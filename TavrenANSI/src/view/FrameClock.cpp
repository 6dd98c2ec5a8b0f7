/*
 * Gives FrameClock its working form on Qt timers: time is counted from construction, and each
 * start arms a single-shot timer that runs one stored callback.
 */
#include "TavrenANSI/view/FrameClock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tavren {
namespace {

class SystemFrameClock final : public FrameClock {
public:
    SystemFrameClock()
    {
        elapsed_.start();
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (fire_)
                fire_();
        });
    }

    std::chrono::milliseconds now() const override { return std::chrono::milliseconds(elapsed_.elapsed()); }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        // Calling start while the timer is running replaces the stored callback and restarts the
        // wait, so two quick starts give one call, not two.
        fire_ = std::move(fire);
        timer_.start(delay);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    std::function<void()> fire_;
};

} // namespace

std::unique_ptr<FrameClock> FrameClock::system()
{
    return std::make_unique<SystemFrameClock>();
}

} // namespace tavren
