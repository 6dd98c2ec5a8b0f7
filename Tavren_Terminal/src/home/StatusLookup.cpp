#include "home/StatusLookup.h"

#include "status/FavoriteStatusMonitor.h"

#include <QPointer>

namespace tavren::home {

StatusLookup monitorLookup(const FavoriteStatusMonitor* monitor)
{
    // The lookup may outlive a monitor that goes first at the end of a window's life.
    QPointer<FavoriteStatusMonitor> guarded(const_cast<FavoriteStatusMonitor*>(monitor));
    return [guarded](const Favorite& favorite) -> std::optional<boardstatus::Status> {
        if (!guarded)
            return std::nullopt;
        return guarded->status(favorite);
    };
}

} // namespace tavren::home
