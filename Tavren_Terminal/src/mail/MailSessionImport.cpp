// The mbox import: a header pre-scan for the folder picker, then the streaming split on a worker thread and
// a main-thread loop that sends the board one batch at a time and waits for its "importResult".
//
// The threads reach the session only by queued calls through a QPointer, and see a stop only through the
// atomic flag of their own run, so a run that is winding down never acts on a newer one.

#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "mail/MboxImportWorker.h"

#include <QCoreApplication>
#include <QPointer>

#include <thread>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs `work` on the main thread, later.
void onMainThread(std::function<void()> work)
{
    // The call is queued even when made from the main thread. The session may be gone by the time
    // the work runs, so callers capture a QPointer and test it inside the work.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

std::set<std::string> stdSet(const QSet<QString>& values)
{
    std::set<std::string> out;
    for (const QString& value : values)
        out.insert(value.toStdString());
    return out;
}

// The "importRaw" JSON packet, framed, written in one buffer: {"type":"importRaw","emails":[...]}.
QByteArray importRawPacket(const QList<QByteArray>& payloads)
{
    // Room for 5 header bytes, the 32 bytes of JSON around the list, and a comma per payload.
    // Payloads of 100 and 200 bytes reserve 339 bytes and fill 338, so the buffer does not grow
    // while it is written.
    qsizetype size = 5 + 32;
    for (const QByteArray& payload : payloads)
        size += payload.size() + 1;
    QByteArray packet;
    packet.reserve(size);
    // The header is held open with zeros, because the length is known once the JSON is complete.
    packet.append(5, '\0');
    packet.append("{\"type\":\"importRaw\",\"emails\":[");
    for (qsizetype i = 0; i < payloads.size(); ++i) {
        if (i > 0)
            packet.append(',');
        // Payloads go in unchanged, so each must already be a complete JSON value.
        packet.append(payloads[i]);
    }
    packet.append("]}");
    const auto length = std::uint32_t(packet.size() - 5); // the batch stays under the 64 MiB frame limit
    packet[0] = char(1);
    // The length leaves out the header and is written with its highest byte first: 70000 becomes
    // the bytes 00 01 11 70 in hexadecimal.
    packet[1] = char(length >> 24);
    packet[2] = char(length >> 16);
    packet[3] = char(length >> 8);
    packet[4] = char(length);
    return packet;
}

constexpr qsizetype importRawOverhead = 32; // {"type":"importRaw","emails":[]} and a little

} // namespace

// MARK: pre-scan

void MailSession::scanMbox(const QString& path)
{
    if (isScanning_)
        return;
    publish(isScanning_, true, &MailSession::isScanningChanged);
    publish(scanResult_, std::optional<MboxScanResult>(), &MailSession::scanResultChanged);
    scanPath_ = path;
    publish(scanProgress_, u"Pre-scanning headers..."_s, &MailSession::scanProgressChanged);
    cancelledFlag_ = std::make_shared<std::atomic<bool>>(false);
    // The thread holds this copy, because a later run puts a new flag in the member while the
    // thread may still be reading its own.
    const std::shared_ptr<std::atomic<bool>> cancelled = cancelledFlag_;
    QPointer<MailSession> self(this);
    std::thread([self, cancelled, path] {
        MboxParser::Callbacks callbacks;
        callbacks.isCancelled = [cancelled] { return cancelled->load(); };
        callbacks.onProgress = [self](int found) {
            onMainThread([self, found] {
                if (self)
                    self->publish(self->scanProgress_,
                        u"Pre-scanning headers: "_s + QString::number(found) + u" messages found..."_s,
                        &MailSession::scanProgressChanged);
            });
        };
        MboxParser::Result<MboxScanResult> result = MboxParser::scan(path.toStdString(), callbacks);
        // On an error the result keeps the empty value it was given at the start, and the reason
        // goes to the log. The result is published before isScanning_ drops, so a listener to the
        // end of the scan finds it in place.
        onMainThread([self, result = std::move(result)] {
            if (!self)
                return;
            if (const MboxScanResult* found = std::get_if<MboxScanResult>(&result))
                self->publish(self->scanResult_, std::optional<MboxScanResult>(*found),
                    &MailSession::scanResultChanged);
            else
                Log::debug(
                    [&] { return "[Import] Scan error: " + description(std::get<MboxParseError>(result)); });
            self->publish(self->isScanning_, false, &MailSession::isScanningChanged);
            self->publish(self->scanProgress_, QString(), &MailSession::scanProgressChanged);
        });
    }).detach();
}

// MARK: streaming import

void MailSession::importMboxStreaming(
    const QString& path, const QSet<QString>& selectedFolders, const QSet<QString>& seenMessageIds)
{
    if (!packetClient_) {
        Log::debug([] { return std::string("[Import] No packet client, aborting"); });
        return;
    }
    Log::debug([&] {
        return "[Import] Starting streaming import: " + std::to_string(selectedFolders.size()) + " folders, "
            + std::to_string(seenMessageIds.size()) + " dedup IDs";
    });
    // The old worker is told to stop before its place is taken. Notices it has already queued are
    // dropped later, because it no longer matches importWorker_.
    if (importWorker_)
        importWorker_->stop();
    publish(isImporting_, true, &MailSession::isImportingChanged);
    importCancelled_ = false;
    cancelledFlag_ = std::make_shared<std::atomic<bool>>(false);
    publish(importProgress_, u"Preparing..."_s, &MailSession::importProgressChanged);
    clearImportBatch();
    importPending_.reset();
    importLastBatch_ = false;
    importWaiting_ = false;
    importAnswered_ = false;
    importTotal_ = 0;
    // The board has to hear of the import before the first batch, so this goes out before the
    // worker starts.
    sendCommand(u"importBegin"_s);

    QPointer<MailSession> self(this);
    // The callbacks are made before the worker exists, so they share a holder that is filled after
    // start returns. It is read in queued work on the main thread, which runs after this function
    // is done. The pointer is weak so that the callbacks do not keep their own worker alive.
    auto current = std::make_shared<std::weak_ptr<MboxImportWorker>>();
    MboxImportWorker::Callbacks callbacks;
    callbacks.onAvailable = [self, current] {
        onMainThread([self, current] {
            if (self && self->importWorker_ && self->importWorker_ == current->lock())
                self->importWorkerHasMessages();
        });
    };
    callbacks.onProgress = [self, current](int split) {
        // One report per thousand messages keeps the main thread's queue short.
        if (split % 1000 != 0)
            return;
        onMainThread([self, current, split] {
            if (!self || !self->isImporting_ || !self->importWorker_
                || self->importWorker_ != current->lock())
                return;
            // Parsing runs ahead of sending. Once the text says "Imported 50...", later parser
            // reports must not replace it.
            if (self->importProgress_ == u"Preparing..." || self->importProgress_.contains(u"Parsing"))
                self->publish(self->importProgress_,
                    u"Parsing "_s + QString::number(split) + u" messages..."_s,
                    &MailSession::importProgressChanged);
        });
    };
    callbacks.onError = [](const std::string& error) {
        Log::debug([&] { return "[Import] Streaming parse error: " + error; });
    };
    importWorker_ = MboxImportWorker::start(path, stdSet(selectedFolders), stdSet(seenMessageIds),
        cancelledFlag_, MboxImportWorker::Limits {}, std::move(callbacks));
    *current = importWorker_;
}

// Fills the batch from the worker and sends it when it is ready. It runs on the worker's notice,
// after an answer and on a cancel, and does nothing while an answer is outstanding, so one batch
// at a time is under way. A partly filled batch stays in the members until the next call.
void MailSession::importWorkerHasMessages()
{
    if (!importWorker_ || importWaiting_)
        return;
    if (importCancelled_) {
        finishImportLoop();
        return;
    }
    // The batch is complete at 50 messages, or earlier when one more would not fit in one packet.
    qint64 frameSize = importRawOverhead;
    // The size is added up afresh because payloads may remain from an earlier call, or
    // importResultArrived may have put the held-back message in.
    for (const QByteArray& payload : importPayloads_)
        frameSize += payload.size() + 1;
    while (importPayloads_.size() < importBatchSize) {
        std::optional<MboxImportWorker::Item> item = importWorker_->take();
        if (!item)
            break;
        // Such a message would not fit even in an empty batch, so holding it back would not help.
        // This also means that the batch below has at least one payload when the next message
        // overflows it.
        if (importRawOverhead + item->payload.size() + 1 > importFrameLimit) {
            Log::debug([] { return std::string("[Import] A message too large for one packet was skipped"); });
            continue;
        }
        // If 40 payloads are queued and the next does not fit, the 40 go out and that message
        // waits in importPending_ to open the following batch.
        if (frameSize + item->payload.size() + 1 > importFrameLimit) {
            importPending_ = std::move(item);
            sendImportBatch();
            return;
        }
        frameSize += item->payload.size() + 1;
        importPayloads_.append(std::move(item->payload));
        importRaws_.append(std::move(item->rawPacket));
    }
    if (importPayloads_.size() == importBatchSize) {
        sendImportBatch();
        return;
    }
    if (!importWorker_->isDrained())
        return; // more comes: the worker says so
    // A short batch goes out once the worker has nothing left. 120 messages are sent as 50, 50 and
    // 20, the last one marked; with 100, the call after the second answer finds nothing and
    // finishes.
    if (!importPayloads_.isEmpty()) {
        importLastBatch_ = true;
        sendImportBatch();
        return;
    }
    finishImportLoop();
}

void MailSession::sendImportBatch()
{
    const qsizetype count = importPayloads_.size();
    if (!packetClient_ || count == 0) {
        // Nothing can go out: the loop ends without waiting for an answer that cannot come.
        clearImportBatch();
        if (!packetClient_)
            finishImportLoop();
        return;
    }
    qint64 rawBytes = 0;
    for (const QByteArray& packet : importRaws_)
        rawBytes += packet.size() - 5;
    Log::debug([&] {
        return "[Import] Sending batch of " + std::to_string(count)
            + " raw messages (total raw: " + std::to_string(rawBytes) + " bytes)";
    });
    // The JSON packet goes first and the raw packets follow in the order of its entries, so both
    // lists must be filled in step.
    transport_->send(importRawPacket(importPayloads_));
    // The worker framed the bytes already.
    for (const QByteArray& packet : importRaws_)
        transport_->send(packet);
    // The number is kept because the lists are cleared next, and importResultArrived adds it to
    // the total once the board answers.
    importSentCount_ = int(count);
    clearImportBatch();
    importWaiting_ = true;
}

void MailSession::clearImportBatch()
{
    importPayloads_.clear();
    importRaws_.clear();
}

void MailSession::importResultArrived()
{
    importWaiting_ = false;
    importTotal_ += importSentCount_;
    importSentCount_ = 0;
    importAnswered_ = true;
    if (!importLastBatch_)
        publish(importProgress_, u"Imported "_s + QString::number(importTotal_) + u"..."_s,
            &MailSession::importProgressChanged);
    if (importLastBatch_) {
        finishImportLoop();
        return;
    }
    // The held-back message becomes the first of the new batch, ahead of anything taken from the
    // worker, which keeps the order of the mailbox. After a cancel it is left for finishImportLoop
    // to drop.
    if (importPending_ && !importCancelled_) {
        std::optional<MboxImportWorker::Item> item = std::exchange(importPending_, std::nullopt);
        importPayloads_.append(std::move(item->payload));
        importRaws_.append(std::move(item->rawPacket));
    }
    importWorkerHasMessages();
}

void MailSession::cancelImport()
{
    // importCancelled_ stops the loop on the main thread, and the atomic flag stops the parser on
    // its own thread. Both are set before the loop is called below, so that it finishes instead of
    // filling another batch.
    importCancelled_ = true;
    cancelledFlag_->store(true);
    if (importWorker_)
        importWorker_->stop();
    // A loop waiting for the parser stops now; one waiting for the board stops at its answer.
    if (importWorker_ && !importWaiting_)
        importWorkerHasMessages();
}

void MailSession::finishImportLoop()
{
    // A missing worker means the loop has already ended, so a second call does not send
    // "importFinalize" again. Cancelled imports are finalized too, since batches may already have
    // reached the board.
    if (!importWorker_)
        return;
    importWorker_->stop();
    importWorker_.reset();
    importPending_.reset();
    importLastBatch_ = false;
    clearImportBatch();
    Log::debug([&] {
        return "[Import] Streaming complete: imported " + std::to_string(importTotal_)
            + " messages, finalizing...";
    });
    publish(importProgress_, u"Finalizing (building search index)..."_s, &MailSession::importProgressChanged);
    if (packetClient_)
        sendCommand(u"importFinalize"_s);
}

void MailSession::endImportAsLost()
{
    // Ends the import here without a word to the board, unlike finishImportLoop. With
    // importWaiting_ cleared a late answer is ignored, and with the worker gone its queued notices
    // no longer match.
    if (!isImporting_)
        return;
    cancelledFlag_->store(true);
    if (importWorker_)
        importWorker_->stop();
    importWorker_.reset();
    importPending_.reset();
    importLastBatch_ = false;
    importWaiting_ = false;
    importCancelled_ = true;
    clearImportBatch();
    publish(isImporting_, false, &MailSession::isImportingChanged);
    publish(importProgress_, QString(), &MailSession::importProgressChanged);
    publish(importStoppedMessage_, std::optional<QString>(QString::fromLatin1(importLostText)),
        &MailSession::importStoppedMessageChanged);
}

void MailSession::clearImportStoppedMessage()
{
    publish(importStoppedMessage_, std::optional<QString>(), &MailSession::importStoppedMessageChanged);
}

} // namespace tavren
