#pragma once

#include <atomic>

namespace tavren {

// The process-wide flag that the application delegate sets when termination is requested.  Code that must not
// save or close sessions during termination tests it together with the application state's own flag.
class ApplicationTermination {
public:
    ApplicationTermination() = delete;

    static bool isRequested() { return requested_.load(); }
    static void request() { requested_.store(true); }
    static void resetForTesting() { requested_.store(false); }

private:
    static inline std::atomic<bool> requested_ { false };
};

} // namespace tavren
