#pragma once

#include <string>
#include <string_view>

namespace tavren {

// The running kernel's version, which stands for the system's version in the log and in what the client
// tells a board about itself.
struct KernelVersion {
    long major = 0;
    long minor = 0;
    long patch = 0;

    // A release as uname gives it, "6.1.0-18-amd64" or "5.15"; missing numbers count as 0.
    static KernelVersion parse(std::string_view release);
    // The running kernel's release as uname gives it; empty when uname fails.  The one place that asks.
    static std::string currentRelease();
    static KernelVersion current();
};

} // namespace tavren
