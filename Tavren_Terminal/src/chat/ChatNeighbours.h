#pragma once

#include "chat/BoardEndpoint.h"

#include <QJsonObject>
#include <QUrl>

namespace tavren {

class ChatSession;

// The chat notifier as the chat session uses it: registration and the board's "notification" events.
// The application's notifier implements it; without one, notifications are dropped.
class ChatNotifierLink {
public:
    virtual ~ChatNotifierLink() = default;
    // Keeps the session weakly.
    virtual void registerSession(ChatSession* session) = 0;
    virtual void handleNotificationEvent(const QJsonObject& event, const BoardEndpoint& board) = 0;
};

// The file transfer manager as the chat session uses it: posting a shared file to the address the
// board gave.  The session neither waits for the upload nor hears its outcome.
class AttachmentUploader {
public:
    virtual ~AttachmentUploader() = default;
    virtual void uploadChatAttachment(const QUrl& fileURL, const QUrl& uploadURL) = 0;
};

} // namespace tavren
