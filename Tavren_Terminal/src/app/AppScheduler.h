#pragma once

#include <QObject>

#include <chrono>
#include <functional>

namespace tavren {

// Deferred and repeating work of the application state, on the main thread.  The standard one uses QTimer;
// tests put in one whose time they move themselves.  Work never runs once its context object is gone.
class AppScheduler {
public:
    using Work = std::function<void()>;

    virtual ~AppScheduler();

    // Runs `work` once, `delay` from now.
    virtual void runLater(std::chrono::milliseconds delay, QObject* context, Work work) = 0;
    // Runs `work` as soon as the event loop runs, then every `interval` after that.
    virtual void runRepeatedly(std::chrono::milliseconds interval, QObject* context, Work work) = 0;

    static AppScheduler& standard();
};

class TimerScheduler final : public AppScheduler {
public:
    void runLater(std::chrono::milliseconds delay, QObject* context, Work work) override;
    void runRepeatedly(std::chrono::milliseconds interval, QObject* context, Work work) override;
};

} // namespace tavren
