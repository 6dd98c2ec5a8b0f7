#pragma once

#include <QString>

namespace tavren {

class ChatMenu;
class ChatSession;

// The notification menu of a target ("board", "#room", "@user"): Unmute or the mute durations, then the
// levels with the current one checked.  Built from the session's preferences at the time it is filled;
// each item sends its command through the session.
struct ChatNotificationMenu {
    static void fill(ChatMenu* menu, ChatSession& session, const QString& target);
};

} // namespace tavren
