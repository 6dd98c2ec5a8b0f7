#pragma once

#include "chat/AttachmentFacts.h"
#include "chat/ChatModel.h"
#include "chat/PictureFetch.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>

namespace tavren {

class FileTransferManager;
class Scheduler;
class ThumbnailCache;

// The thumbnails of one conversation's attachment cards: each message's fetch state, kept here by message id
// rather than in a card, because the list makes cards only for the rows on screen.  A fetch whose card has
// gone still fills the cache and the message's state; cards follow `stateChanged`.
//
// Fetches go through the session's transfer manager, whose certificate judge lets a board's own
// self-signed certificate be pinned on first use (and no other host's), and whose address check and
// redirect rules apply to every board URL.  Up to three attempts when the line drops, times out or the
// network is missing, 0.7 s and 1.4 s apart; an answer other than 200 with a body is never retried.
// Main thread only.
class AttachmentThumbnails : public QObject {
    Q_OBJECT

public:
    static constexpr int maxAttempts = 3;
    static constexpr std::chrono::milliseconds retryStep { 700 };

    // `scheduler`: Scheduler::system() when null; `cache`: ThumbnailCache::shared() when null.
    explicit AttachmentThumbnails(FileTransferManager* manager, Scheduler* scheduler = nullptr,
        ThumbnailCache* cache = nullptr, QObject* parent = nullptr);

    AttachmentThumbnailState state(const QUuid& messageId) const;
    // Starts a fetch for the message unless one runs or the cache holds its picture.
    void load(const ClientChatMessage& message);

    // Where the three log lines go; the debug log when unset.
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }
    void setStallTimeout(std::chrono::milliseconds timeout) { stallTimeout_ = timeout; }
    // Requests sent so far, attempts included.
    int requestCount() const { return requestCount_; }

signals:
    void stateChanged(const QUuid& messageId);

private:
    struct Fetch {
        QUuid messageId;
        QString key;
        QString urlText;
        QString host;
    };

    void attempt(const Fetch& fetch, int number);
    void send(const Fetch& fetch, const QUrl& url, int number);
    void finish(const Fetch& fetch, int number, const PictureFetchResult& result);
    void fail(const QUuid& messageId);
    void update(const QUuid& messageId, const std::function<void(AttachmentThumbnailState&)>& change);
    void log(const QString& line) const;

    QPointer<FileTransferManager> manager_;
    Scheduler* scheduler_;
    ThumbnailCache* cache_;
    QHash<QUuid, AttachmentThumbnailState> states_;
    std::function<void(const QString&)> log_;
    std::chrono::milliseconds stallTimeout_ = PictureFetch::stallTimeout;
    int requestCount_ = 0;
};

} // namespace tavren
