#pragma once

namespace tavren {

class AppState;
class FavoriteStatusMonitor;

// The status monitor the application state holds, as the home reads it: the records themselves, never a
// copy.  None when the state runs with another implementation (tests that only count refreshes).
FavoriteStatusMonitor* homeStatusMonitor(AppState& state);

} // namespace tavren
