#pragma once

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <functional>
#include <optional>

namespace tavren {
class FavoriteStatusMonitor;
}

namespace tavren::home {

// How the home lists read a board's record: the monitor's `status(for:)`, which reports the counts of the
// board's open views as 0.  Tests give tables of their own.
using StatusLookup = std::function<std::optional<boardstatus::Status>(const Favorite&)>;

// The monitor's view of the records; no records at all when there is no monitor.
StatusLookup monitorLookup(const FavoriteStatusMonitor* monitor);

} // namespace tavren::home
