#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tavren {

// The time and the one-shot timer that pace a view's frames.  The view asks for the time of the last frame
// and arms the timer for the next; the default reads the steady clock and arms a QTimer on the view's
// thread, and tests install a clock of their own that they step by hand.
class FrameClock {
public:
    virtual ~FrameClock() = default;

    virtual std::chrono::milliseconds now() const = 0;
    // Calls `fire` once after `delay`, unless stopped first; starting again replaces the earlier call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    static std::unique_ptr<FrameClock> system();
};

} // namespace tavren
