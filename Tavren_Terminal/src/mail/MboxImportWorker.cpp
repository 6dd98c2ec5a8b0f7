/*
 * Runs the mbox parser on a detached thread and hands its messages to a consumer through a queue
 * bounded by count and bytes. The parser's yield callback frames each message and pushes it,
 * waiting while the queue is full; take removes one and wakes the parser. One mutex guards the
 * queue, its totals and the ended flag, while the two stop flags are atomics read without it. The
 * consumer takes until nothing is left, then asks isDrained whether more can come.
 */
#include "mail/MboxImportWorker.h"

#include "mail/MailImportPayload.h"

#include "MimeParsing/MboxParser.h"

#include <chrono>
#include <thread>

namespace tavren {

MboxImportWorker::MboxImportWorker(
    std::shared_ptr<std::atomic<bool>> cancelled, Limits limits, Callbacks callbacks)
    : cancelled_(std::move(cancelled))
    , limits_(limits)
    , callbacks_(std::move(callbacks))
{
}

std::shared_ptr<MboxImportWorker> MboxImportWorker::start(const QString& path, std::set<std::string> folders,
    std::set<std::string> seenIds, std::shared_ptr<std::atomic<bool>> cancelled, Limits limits,
    Callbacks callbacks)
{
    std::shared_ptr<MboxImportWorker> worker(
        new MboxImportWorker(std::move(cancelled), limits, std::move(callbacks)));
    // The lambda's shared pointer keeps the worker alive until run returns, which a detached
    // thread needs since nobody joins it.
    std::thread([worker, path, folders = std::move(folders), seenIds = std::move(seenIds)] {
        worker->run(path, folders, seenIds);
    }).detach();
    return worker;
}

bool MboxImportWorker::stopping() const
{
    // Either flag suffices: one belongs to this worker, the other is shared with whoever started
    // the import.
    return stopped_.load() || cancelled_->load();
}

void MboxImportWorker::run(
    const QString& path, const std::set<std::string>& folders, const std::set<std::string>& seenIds)
{
    MboxParser::Callbacks callbacks;
    callbacks.isCancelled = [this] { return stopping(); };
    callbacks.onProgress = callbacks_.onProgress;
    const auto yield = [this](MboxParser::RawMessage&& message) {
        Item item;
        item.payload = MailImportPayload::json(message);
        const auto size = std::uint32_t(message.rawData.size()); // at most the reader's 64 MiB
        item.rawPacket.reserve(qsizetype(size) + 5);
        // The five-byte header is the value 2 and the length with its high byte first: 300 bytes
        // gives 2, 0, 0, 1, 44. Item::rawSize subtracts these five.
        item.rawPacket.append(char(2))
            .append(char(size >> 24))
            .append(char(size >> 16))
            .append(char(size >> 8))
            .append(char(size));
        item.rawPacket.append(reinterpret_cast<const char*>(message.rawData.data()), qsizetype(size));
        // Lets go of the parser's copy before push can wait, so a blocked message is not held
        // twice.
        message = {};
        push(std::move(item));
    };
    const MboxParser::Result<MboxParser::SplitResult> result
        = MboxParser::parseStreaming(path.toStdString(), folders, seenIds, yield, callbacks);
    if (const MboxParseError* error = std::get_if<MboxParseError>(&result); error && callbacks_.onError)
        callbacks_.onError(description(*error));
    // Reached after success, failure and cancellation alike; without it isDrained would never
    // become true.
    end();
}

void MboxImportWorker::push(Item item)
{
    bool wasEmpty = false;
    {
        std::unique_lock lock(mutex_);
        const auto full = [&] {
            // An empty queue accepts any message, or one larger than rawBytes would wait for ever.
            // With 60 MiB queued, a 10 MiB message waits under a 64 MiB limit.
            return !queue_.empty()
                && (int(queue_.size()) >= limits_.messages
                    || queuedBytes_ + item.rawSize() > limits_.rawBytes);
        };
        // The stop flag is written without this lock, so the wait looks at it now and then as well.
        while (full() && !stopping())
            roomFreed_.wait_for(lock, std::chrono::milliseconds(50));
        // A message still waiting when the stop comes is dropped.
        if (stopping())
            return;
        wasEmpty = queue_.empty();
        queuedBytes_ += item.rawSize();
        peakQueuedBytes_ = std::max(peakQueuedBytes_, queuedBytes_);
        queue_.push_back(std::move(item));
        peakQueuedCount_ = std::max(peakQueuedCount_, queue_.size());
    }
    // Called after the lock is released, so the callback may call take. It fires only when an
    // empty queue gains an item, so a consumer that stops early gets no further call for what
    // remains.
    if (wasEmpty && callbacks_.onAvailable)
        callbacks_.onAvailable();
}

void MboxImportWorker::end()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    if (callbacks_.onAvailable)
        callbacks_.onAvailable();
}

std::optional<MboxImportWorker::Item> MboxImportWorker::take()
{
    std::optional<Item> item;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty())
            return std::nullopt;
        item = std::move(queue_.front());
        queue_.pop_front();
        queuedBytes_ -= item->rawSize();
    }
    roomFreed_.notify_one();
    return item;
}

bool MboxImportWorker::isDrained() const
{
    std::lock_guard lock(mutex_);
    // Both are needed: an empty queue alone may just mean that the parser is behind.
    return ended_ && queue_.empty();
}

void MboxImportWorker::stop()
{
    stopped_.store(true);
    roomFreed_.notify_all();
}

std::size_t MboxImportWorker::queuedCount() const
{
    std::lock_guard lock(mutex_);
    return queue_.size();
}

std::size_t MboxImportWorker::peakQueuedCount() const
{
    std::lock_guard lock(mutex_);
    return peakQueuedCount_;
}

qint64 MboxImportWorker::peakQueuedBytes() const
{
    std::lock_guard lock(mutex_);
    return peakQueuedBytes_;
}

} // namespace tavren
