#pragma once

#include "favorites/Favorite.h"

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
    virtual void handleNotificationEvent(const QJsonObject& event, const Favorite& board) = 0;
};

// Where the chat session's shared files go: the session's FileTransferManager unless a test puts another
// in its place.  The session neither waits for the upload nor hears its outcome.
class AttachmentUploader {
public:
    virtual ~AttachmentUploader() = default;
    virtual void uploadChatAttachment(const QUrl& fileURL, const QUrl& uploadURL) = 0;
};

} // namespace tavren
