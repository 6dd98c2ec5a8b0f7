#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace tavren {

// The streaming split of an import on a thread of its own, ahead of the board by a bounded queue: the
// parser waits while the queue holds `Limits` worth of messages, still watching the stop flag, so that a
// slow board never parks the archive in memory.  Each message leaves the thread ready to send: its import
// payload as compact JSON and its raw bytes, already framed as the binary packet that carries them.
//
// The thread touches nothing but this object's queue and the callbacks, which must only post work to the
// main thread.  The thread holds the object too, so it may end after its owner has let go.
class MboxImportWorker {
public:
    struct Item {
        QByteArray payload; // MailImportPayload as compact JSON
        QByteArray rawPacket; // the TVP binary frame of the raw bytes
        qint64 rawSize() const { return rawPacket.size() - 5; }
    };
    struct Limits {
        int messages = 100; // two batches
        qint64 rawBytes = 64 * 1024 * 1024;
    };
    struct Callbacks {
        std::function<void()> onAvailable; // the queue was empty and has an item, or the parser ended
        std::function<void(int)> onProgress; // messages split so far
        std::function<void(const std::string&)> onError; // the parser's failure, before it ends
    };

    static std::shared_ptr<MboxImportWorker> start(const QString& path, std::set<std::string> folders,
        std::set<std::string> seenIds, std::shared_ptr<std::atomic<bool>> cancelled, Limits limits,
        Callbacks callbacks);

    // Main thread: the next message, if one is queued.
    std::optional<Item> take();
    // The parser has ended and every queued message has been taken.
    bool isDrained() const;
    // Ends the parser at its next check; queued messages stay takeable.
    void stop();
    std::size_t queuedCount() const;
    // The most messages and raw bytes the queue ever held.
    std::size_t peakQueuedCount() const;
    qint64 peakQueuedBytes() const;

private:
    MboxImportWorker(std::shared_ptr<std::atomic<bool>> cancelled, Limits limits, Callbacks callbacks);
    void run(const QString& path, const std::set<std::string>& folders, const std::set<std::string>& seenIds);
    bool stopping() const;
    void push(Item item);
    void end();

    std::shared_ptr<std::atomic<bool>> cancelled_;
    const Limits limits_;
    const Callbacks callbacks_;
    mutable std::mutex mutex_;
    std::condition_variable roomFreed_;
    std::deque<Item> queue_;
    qint64 queuedBytes_ = 0;
    qint64 peakQueuedBytes_ = 0;
    std::size_t peakQueuedCount_ = 0;
    bool ended_ = false;
    std::atomic<bool> stopped_ { false };
};

} // namespace tavren
