/*
 * Casts the state's favourite status object to the concrete monitor, or null for another class.
 */
#include "home/HomeStatusMonitor.h"

#include "app/AppState.h"
#include "status/FavoriteStatusMonitor.h"

namespace tavren {

FavoriteStatusMonitor* homeStatusMonitor(AppState& state)
{
    return qobject_cast<FavoriteStatusMonitor*>(&state.favoriteStatus());
}

} // namespace tavren
