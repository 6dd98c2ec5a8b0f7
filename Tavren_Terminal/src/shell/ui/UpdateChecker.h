#pragma once

#include <functional>

namespace tavren {

// The update checker as the application shell uses it: one per process, whose daily schedule the first window
// starts and whose offers open the software-update window.  Until an update source is configured there is
// nothing to check, so the schedule only keeps the first action it was given.
class UpdateChecker {
public:
    using OnOffer = std::function<void()>;

    static UpdateChecker& shared();

    // The first call keeps `onOffer` and starts the schedule; later calls change nothing.
    void startDailyChecks(OnOffer onOffer);

    bool hasStartedDailyChecks() const { return started_; }
    // Offers a release to the kept action (what a check does when it finds one).
    void offer();

private:
    bool started_ = false;
    OnOffer onOffer_;
};

} // namespace tavren
