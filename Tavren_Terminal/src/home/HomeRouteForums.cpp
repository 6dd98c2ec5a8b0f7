/*
 * Maps a home route to the forums pane that displays it, and a forums push back to a route with
 * the same session id.
 */
#include "home/HomeRouteForums.h"

namespace tavren {

std::optional<ForumsPane> forumsPaneFor(const std::optional<HomeRoute>& route)
{
    if (!route)
        return ForumsPane::split();
    if (route->as<HomeRoute::Forums>())
        return ForumsPane::forums();
    if (const auto* forum = route->as<HomeRoute::Forum>())
        return ForumsPane::threads(forum->forumID);
    if (const auto* thread = route->as<HomeRoute::Thread>())
        return ForumsPane::thread(thread->rootID);
    // Board, mail and message routes end up here.
    return std::nullopt;
}

HomeRoute homeRouteFor(const ForumsPush& push)
{
    if (push.kind == ForumsPush::Kind::Thread)
        return HomeRoute::thread(push.sessionId, push.id);
    // Every kind but Thread becomes a forum route.
    return HomeRoute::forum(push.sessionId, push.id);
}

} // namespace tavren
