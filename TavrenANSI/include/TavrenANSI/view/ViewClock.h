#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace tavren {

// The time and a one-shot timer that a view paces itself by: the terminal view's frames, the key view's
// settling of a live resize and its auto-scroll while a drag is held above or below the grid.  The default
// reads the steady clock and arms a QTimer on the view's thread; tests install a clock of their own that
// they step by hand.
class ViewClock {
public:
    virtual ~ViewClock() = default;

    virtual std::chrono::milliseconds now() const = 0;
    // Calls `fire` once after `delay`, unless stopped first; starting again replaces the earlier call.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

    static std::unique_ptr<ViewClock> system();
};

} // namespace tavren
