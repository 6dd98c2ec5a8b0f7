/*
 * Keeps one offer action for the whole process, set by the first startDailyChecks() call and run
 * by offer(), which does nothing while it is empty.
 */
#include "shell/ui/UpdateChecker.h"

namespace tavren {

UpdateChecker& UpdateChecker::shared()
{
    static UpdateChecker instance;
    return instance;
}

void UpdateChecker::startDailyChecks(OnOffer onOffer)
{
    if (started_)
        return;
    started_ = true;
    onOffer_ = std::move(onOffer);
}

void UpdateChecker::offer()
{
    if (onOffer_)
        onOffer_();
}

} // namespace tavren
