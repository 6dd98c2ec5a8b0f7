#pragma once

#include "forums/ForumsViewModel.h"
#include "home/HomeRoute.h"

#include <optional>

namespace tavren {

// How the home window lays out a forums session: its embedded face (no route) as the three columns, the
// forums route as the forum tree, a forum as its thread list and a thread alone.  Any other route is none.
std::optional<ForumsPane> forumsPaneFor(const std::optional<HomeRoute>& route);

// The route a forums view pushes for its next level.
HomeRoute homeRouteFor(const ForumsPush& push);

} // namespace tavren
