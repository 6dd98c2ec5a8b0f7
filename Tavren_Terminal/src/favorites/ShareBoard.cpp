#include "favorites/ShareBoard.h"

#include "platform/Defaults.h"
#include "platform/SharedSuite.h"

namespace tavren {

Defaults& ShareBoard::sharedDefaults()
{
    static Defaults* const suite = []() -> Defaults* {
        if (std::unique_ptr<SharedSuite> opened = SharedSuite::open())
            return opened.release(); // lives as long as the process
        return &Defaults::standard();
    }();
    return *suite;
}

} // namespace tavren
