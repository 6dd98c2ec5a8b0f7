#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tavren {

// What the favourites window asks of a chat session beyond the application state's interface: to show a room
// or a conversation now, and whether its window opens inside a room.  Chat sessions that can do so derive
// from it.
class ChatTargetOpener {
public:
    virtual ~ChatTargetOpener() = default;
    virtual void open(const std::optional<QString>& room, const std::optional<QString>& dm) = 0;
    virtual void setOpensInRoom(bool opensInRoom) = 0;
};

// A mail session that can be told which message to show once its inbox is there, and asked to load the inbox.
class MailMessageOpener {
public:
    virtual ~MailMessageOpener() = default;
    virtual void setOpenOnConnect(qint64 messageID, std::optional<qint64> thread) = 0;
    virtual void loadInbox() = 0;
};

} // namespace tavren
