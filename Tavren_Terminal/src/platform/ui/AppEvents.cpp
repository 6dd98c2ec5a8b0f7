#include "platform/ui/AppEvents.h"

namespace tavren {

AppEvents& AppEvents::shared()
{
    static AppEvents* const instance = new AppEvents; // lives as long as the process
    return *instance;
}

void AppEvents::post(const QString& name)
{
    emit posted(name);
}

} // namespace tavren
