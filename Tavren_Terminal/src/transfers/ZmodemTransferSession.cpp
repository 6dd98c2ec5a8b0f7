/*
 * Runs one ZMODEM transfer by feeding the board's bytes to a protocol engine and carrying out the
 * actions it returns: sending bytes, writing the file, reporting progress, ending. A download
 * starts its engine in start(), an upload in provideFile() once there is a file; until then the
 * receiver's opening bytes are held and the receiver is kept waiting. From there pump() does the
 * work in short turns queued on the event loop, and a silence timer makes the engine act when
 * nothing moves. Failure, cancelling and completion end in finish(), which acts once and removes
 * what is left over.
 */
#include "transfers/ZmodemTransferSession.h"

#include "platform/Scheduler.h"
#include "transfers/DownloadFolder.h"
#include "transfers/FileTransfer.h"
#include "transfers/FileTransferManager.h"
#include "transfers/ZmodemConnection.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/zmodem/ZmodemFrameEncoder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tavren {

namespace {

void log(const QString& message, SourceLocation where = SourceLocation::current())
{
    Log::debug([&] { return "[ZMODEM] " + message.toStdString(); }, where);
}

// Five CAN bytes in a row are ZMODEM's abort sequence; receive() looks for them itself while no
// engine runs yet.
constexpr char canByte = 0x18;
constexpr int canRunLength = 5;

// Reads an offered file through one open QFile for its whole transfer.
class QFileReader final : public ZmodemFileReader {
public:
    explicit QFileReader(const QString& path)
        : file_(path)
    {
    }
    bool open() { return file_.open(QIODevice::ReadOnly); }
    // A failed seek or read is an error, never a short end of the file.
    std::optional<size_t> read(int64_t offset, std::span<uint8_t> into) override
    {
        // Seeking before each read lets the engine ask for offsets in any order, as when the
        // receiver wants an earlier part again.
        if (!file_.seek(offset))
            return std::nullopt;
        const qint64 got = file_.read(reinterpret_cast<char*>(into.data()), static_cast<qint64>(into.size()));
        if (got < 0)
            return std::nullopt;
        return static_cast<size_t>(got);
    }

private:
    QFile file_;
};

// Chooses how the engine reads an offer: through ZmodemOfferReader when it has no file URL, else
// from disk. A file that can't be opened gives a null reader.
ZmodemFileReaderFactory qfileReaders()
{
    return [](const ZmodemFileOffer& offer) -> std::unique_ptr<ZmodemFileReader> {
        if (!offer.fileURL())
            return std::make_unique<ZmodemOfferReader>(offer);
        auto reader = std::make_unique<QFileReader>(QFile::decodeName(offer.fileURL()->c_str()));
        if (!reader->open())
            return nullptr;
        return reader;
    };
}

// Gives the engine the session's own clock in the type it expects, so a clock stepped by hand
// moves the engine's time as well. 2.5 seconds becomes the time point 2.5 seconds after the epoch.
ZmodemEngine::Clock engineClock(const TransferClock::Now& now)
{
    return [now] {
        const auto since = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(now()));
        return std::chrono::steady_clock::time_point(since);
    };
}

// Rounds up so that a timer doesn't fire before its moment: 1.2345 s gives 1235 ms, not 1234. A
// negative wait becomes 0.
std::chrono::milliseconds milliseconds(double seconds)
{
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(std::max(seconds, 0.0) * 1000.0)));
}

QString kindName(ZmodemTriggerDetector::Kind kind)
{
    return kind == ZmodemTriggerDetector::Kind::download ? QStringLiteral("download")
                                                         : QStringLiteral("upload");
}

// Both conversions below read this table, so they stay each other's inverse; a new state needs a
// row here or its name comes out empty.
constexpr std::pair<ZmodemTransferSession::TransferState, const char*> stateNames[] = {
    { ZmodemTransferSession::TransferState::negotiating, "Negotiating" },
    { ZmodemTransferSession::TransferState::transferring, "Transferring" },
    { ZmodemTransferSession::TransferState::completed, "Completed" },
    { ZmodemTransferSession::TransferState::failed, "Failed" },
    { ZmodemTransferSession::TransferState::cancelled, "Cancelled" },
};

} // namespace

// clock_ has to be declared ahead of engine_ and lastHeard_: both read it while being initialised,
// and members are initialised in the order of declaration.
ZmodemTransferSession::ZmodemTransferSession(
    Kind kind, ZmodemConnection& connection, TransferClock clock, QObject* parent)
    : QObject(parent)
    , kind_(kind)
    , connection_(connection)
    , clock_(std::move(clock))
    , engine_(kind == Kind::download ? ZmodemRole::receive : ZmodemRole::send, false, engineClock(clock_.now))
    , lastHeard_(clock_.now())
{
}

ZmodemTransferSession::~ZmodemTransferSession()
{
    // A session dropped before its end keeps nothing half-written.
    discardPartialFile();
    // Still set only when finish() never ran, since finish() removes the folder and clears this.
    if (uploadCopyFolder_)
        QDir(*uploadCopyFolder_).removeRecursively();
}

QString ZmodemTransferSession::rawValue(TransferState state)
{
    for (const auto& [each, name] : stateNames) {
        if (each == state)
            return QString::fromLatin1(name);
    }
    return {};
}

std::optional<ZmodemTransferSession::TransferState> ZmodemTransferSession::stateFromRawValue(
    const QString& raw)
{
    for (const auto& [each, name] : stateNames) {
        if (raw == QLatin1String(name))
            return each;
    }
    return std::nullopt;
}

// The manager is optional: each use tests for it, so without one the transfer runs the same and
// just leaves no records.
void ZmodemTransferSession::setFileTransferManager(FileTransferManager* manager)
{
    manager_ = manager;
}

void ZmodemTransferSession::setState(TransferState state)
{
    if (state_ == state)
        return;
    // Stored before the signal, so a slot that asks for the state gets the new one.
    state_ = state;
    emit stateChanged(state);
}

// --- Starting --------------------------------------------------------------------------------------------

void ZmodemTransferSession::start(const QByteArray& initialData)
{
    pendingData_.append(initialData);
    lastHeard_ = now();
    // A download needs nothing from the user and starts at once. The bytes kept above are the
    // engine's first input, taken by the pump that runFirstStep() queues.
    if (kind_ == Kind::download) {
        engineStarted_ = true;
        runFirstStep(engine_.startReceive());
        return;
    }
    // The pointer turns null when the session is destroyed, so a callback that comes later does
    // nothing.
    const QPointer<ZmodemTransferSession> self(this);
    clock_.scheduler->schedule(milliseconds(keepWaitingSeconds), this, [self] {
        if (self)
            self->keepReceiverWaiting();
    });
}

// Sends a ZRQINIT every keepWaitingSeconds while the file is being chosen, so that the board's
// receiver hears from us. The chain ends by itself: once the engine has started or the session is
// over, nothing is sent and no new timer is set.
void ZmodemTransferSession::keepReceiverWaiting()
{
    if (engineStarted_ || finished_)
        return;
    const ZmodemHeader zrqinit(ZFrameType::ZRQINIT, { 0, 0, 0, 0 }, ZHeaderEncoding::ZHEX);
    const std::vector<uint8_t> header = ZmodemFrameEncoder::encodeHexHeader(zrqinit);
    connection_.sendBytes(
        QByteArray(reinterpret_cast<const char*>(header.data()), static_cast<qsizetype>(header.size())));
    const QPointer<ZmodemTransferSession> self(this);
    clock_.scheduler->schedule(milliseconds(keepWaitingSeconds), this, [self] {
        if (self)
            self->keepReceiverWaiting();
    });
}

void ZmodemTransferSession::runFirstStep(ZmodemActions actions)
{
    if (loopRunning_)
        return;
    // Set before the actions run, because schedulePump() and armSilenceTimer() do nothing without
    // it. If an action ends the session, finish() clears it again and the two calls below have no
    // effect.
    loopRunning_ = true;
    processActions(actions);
    schedulePump();
    armSilenceTimer();
}

// Takes the file for an upload, once, before the engine has started. No path, an empty path or a
// file that can't be copied cancels the transfer.
void ZmodemTransferSession::provideFile(const std::optional<QString>& path)
{
    if (kind_ != Kind::upload || engineStarted_ || finished_)
        return;
    std::optional<ZmodemFileOffer> offer = path && !path->isEmpty() ? makeOffer(*path) : std::nullopt;
    if (!offer) {
        // Cancelling is queued, so the caller has returned before onFinished runs.
        const QPointer<ZmodemTransferSession> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->cancel();
            },
            Qt::QueuedConnection);
        return;
    }
    engineStarted_ = true;
    totalBytes_ = offer->size();
    // The time spent choosing the file must not count as silence, or the first timer could time
    // the engine out almost at once.
    lastHeard_ = now();
    ZmodemActions first = engine_.start({ *offer }, qfileReaders());
    // The engine's opening ("rz", CR and a ZRQINIT) is not sent: the board's receiver already waits, and
    // its ZRINIT, kept from the start, is the engine's first input.
    std::erase_if(first, [](const ZmodemAction& action) { return action.is<ZmodemAction::SendBytes>(); });
    runFirstStep(std::move(first));
}

// Copies the picked file into a temporary folder of its own and offers the copy, so changes to the
// original during the transfer don't reach the board. The folder carries the unique part of the
// path, which leaves the file its own name for the offer. On failure the folder is removed and
// nothing is returned.
std::optional<ZmodemFileOffer> ZmodemTransferSession::makeOffer(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const QString folder = QDir(QDir::tempPath())
                               .filePath(QStringLiteral("zmodem-upload-")
                                   + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const QString copy = QDir(folder).filePath(name);
    QString error;
    QFile source(path);
    if (!QDir().mkpath(folder))
        error = QStringLiteral("can't make %1").arg(folder);
    else if (!source.copy(copy))
        error = source.errorString();
    // Looked up after copying, so the size in the offer is that of the bytes that will be read,
    // even if the original has grown since.
    const QFileInfo copied(copy);
    if (error.isEmpty() && !copied.isFile())
        error = QStringLiteral("the copy is missing");
    if (!error.isEmpty()) {
        log(QStringLiteral("Can't read %1: %2").arg(path, error));
        QDir(folder).removeRecursively();
        return std::nullopt;
    }
    uploadCopyFolder_ = folder;
    // The copy is as new as this moment; the board stores the time of the file the user picked.
    const QDateTime modified = QFileInfo(path).lastModified();
    std::optional<ZmodemFileOffer::Date> date;
    if (modified.isValid())
        date = ZmodemFileOffer::Date(std::chrono::milliseconds(modified.toMSecsSinceEpoch()));
    // The path goes in as encodeName() bytes, which qfileReaders() turns back with decodeName().
    return ZmodemFileOffer(name.toStdString(), copied.size(), date,
        std::filesystem::path(QFile::encodeName(copy).toStdString()));
}

// --- Received bytes and the engine loop --------------------------------------------------------------------

void ZmodemTransferSession::receive(const QByteArray& chunk)
{
    if (finished_)
        return;
    if (engineStarted_) {
        // Only stored here; the engine sees the bytes in a later turn of the event loop, never
        // inside the caller's call.
        pendingData_.append(chunk);
        schedulePump();
        return;
    }
    // An upload waiting for its file keeps only the receiver's opening.
    pendingData_.append(chunk.left(std::max<qsizetype>(0, maxHeldBeforeStart - pendingData_.size())));
    // Watched apart from pendingData_, which stops growing at its limit and would miss a late
    // abort.
    cancelWatch_.append(chunk);
    if (cancelWatch_.contains(QByteArray(canRunLength, canByte))) {
        finish(true);
        return;
    }
    // Keeps the last four bytes, so a run split over chunks is found: three CANs ending one chunk
    // and two opening the next make five. Four bytes can't hold a full run themselves.
    cancelWatch_ = cancelWatch_.right(canRunLength - 1);
}

// Resumes an upload whose pump stopped because the connection still had bytes queued.
void ZmodemTransferSession::writeQueueDrained()
{
    if (loopRunning_ && engine_.hasPendingSend())
        schedulePump();
}

// Queues at most one pump. Three chunks that arrive before the event loop turns lead to a single
// pump, which takes them together.
void ZmodemTransferSession::schedulePump()
{
    if (!loopRunning_ || pumpScheduled_ || finished_)
        return;
    pumpScheduled_ = true;
    QMetaObject::invokeMethod(this, &ZmodemTransferSession::pump, Qt::QueuedConnection);
}

void ZmodemTransferSession::pump()
{
    // Cleared first, so that work arriving during this turn can queue the next one.
    pumpScheduled_ = false;
    // An action may run code that turns the event loop; a pump starting there must not enter the
    // engine a second time.
    if (inPump_ || finished_)
        return;
    inPump_ = true;
    int steps = 0;
    for (; steps < stepsPerTurn && !finished_; ++steps) {
        // Received bytes go before sending, so a resend request reaches the engine before another
        // chunk leaves.
        if (!pendingData_.isEmpty()) {
            // Swapped out whole, so bytes that arrive while these are handled collect in a fresh
            // buffer for the next step.
            const QByteArray bytes = std::exchange(pendingData_, QByteArray());
            const auto before = engine_.state().kind;
            const auto retriesBefore = engine_.retryCount();
            const ZmodemActions actions = engine_.receive(std::span(
                reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
            // Bytes alone don't count as a sign of life: the engine must have answered, changed
            // state or lowered its retry count. Otherwise line noise would put off the time-out
            // for as long as it lasted.
            if (!actions.empty() || engine_.state().kind != before || engine_.retryCount() < retriesBefore)
                lastHeard_ = now();
            processActions(actions);
            continue;
        }
        if (kind_ == Kind::upload && engine_.hasPendingSend()) {
            // The next chunk only once the last has left the connection's queue: a deep queue makes
            // every resend request cost all that is queued.
            if (!connection_.isWriteQueueDrained())
                break;
            const ZmodemActions actions = engine_.sendMore();
            // Sending counts as activity too, so a long upload during which the receiver stays
            // quiet isn't timed out.
            lastHeard_ = now();
            processActions(actions);
            continue;
        }
        break;
    }
    inPump_ = false;
    // The turn used up its steps and there may be more to do; the rest waits for another turn, so
    // that a long transfer leaves the event loop time for other work. At worst one extra pump
    // finds nothing.
    if (steps == stepsPerTurn)
        schedulePump();
    armSilenceTimer();
}

void ZmodemTransferSession::armSilenceTimer()
{
    if (silenceTimerArmed_ || finished_ || !loopRunning_)
        return;
    silenceTimerArmed_ = true;
    const QPointer<ZmodemTransferSession> self(this);
    // One timer runs at a time and isn't moved when bytes arrive. If the engine was last active 4
    // seconds before it fires, it is set again for silenceSeconds less 4. The floor of 0.05 s
    // keeps a deadline already past from firing without pause.
    clock_.scheduler->schedule(
        milliseconds(std::max(lastHeard_ + silenceSeconds - now(), 0.05)), this, [self] {
            if (self)
                self->silenceTimerFired();
        });
}

void ZmodemTransferSession::silenceTimerFired()
{
    silenceTimerArmed_ = false;
    if (finished_)
        return;
    if (now() - lastHeard_ >= silenceSeconds && !inPump_) {
        // Starts a new full period, so the next time-out comes silenceSeconds later rather than
        // after the shortest wait.
        lastHeard_ = now();
        processActions(engine_.timeout());
        schedulePump();
    }
    armSilenceTimer();
}

// --- Actions ----------------------------------------------------------------------------------------------

void ZmodemTransferSession::processActions(const ZmodemActions& actions)
{
    for (const ZmodemAction& action : actions) {
        // False means that saving failed and the session has been ended; the rest of the batch,
        // such as more file data, no longer applies.
        if (!carryOut(action))
            return;
    }
}

bool ZmodemTransferSession::carryOut(const ZmodemAction& action)
{
    if (const auto* send = action.get<ZmodemAction::SendBytes>()) {
        // Also after the end, so that the engine's cancel sequence goes out.
        connection_.sendBytes(QByteArray(
            reinterpret_cast<const char*>(send->bytes.data()), static_cast<qsizetype>(send->bytes.size())));
        return true;
    }
    if (const auto* started = action.get<ZmodemAction::FileStarted>())
        return fileStarted(started->info);
    if (const auto* data = action.get<ZmodemAction::FileData>())
        return fileData(data->bytes);
    if (const auto* progress = action.get<ZmodemAction::Progress>()) {
        // An upload's progress is known only from the engine. A download has counted its bytes in
        // fileData(), so a lower engine count must not move it back: with 4096 written and 3072
        // reported, it stays at 4096.
        if (kind_ == Kind::upload) {
            updateProgress(progress->progress.bytesTransferred);
        } else {
            bytesTransferred_ = std::max<qint64>(rawBytesWritten_, progress->progress.bytesTransferred);
            cps_ = progress->progress.cps;
            emit progressChanged(bytesTransferred_, totalBytes_, cps_);
        }
        return true;
    }
    if (const auto* failed = action.get<ZmodemAction::Failed>()) {
        log(QStringLiteral("Failed: ") + QString::fromStdString(failed->error.text()));
        finish(true);
        // True although the session is over: a SendBytes later in the same batch still has to go
        // out.
        return true;
    }
    if (action.is<ZmodemAction::FileCompleted>())
        return fileCompleted();
    if (action.is<ZmodemAction::Completed>()) {
        if (kind_ == Kind::upload && manager_ && transferId_)
            manager_->completeTransfer(*transferId_, std::nullopt);
        // Set before finish(), so that onFinished finds the session completed.
        setState(TransferState::completed);
        log(QStringLiteral("Session completed"));
        finish(false);
    }
    return true;
}

bool ZmodemTransferSession::fileStarted(const ZmodemFileInfo& info)
{
    currentFile_ = info;
    totalBytes_ = info.size;
    bytesTransferred_ = 0;
    rawBytesWritten_ = 0;
    transferStartTime_ = now();
    setState(TransferState::transferring);
    emit currentFileChanged();
    log(QStringLiteral("File started (%1): %2, %3 bytes")
            .arg(kindName(kind_), QString::fromStdString(info.name))
            .arg(info.size));
    // A new id for each file, so every file of a batch gets its own record.
    transferId_ = QUuid::createUuid();
    if (manager_) {
        FileTransfer record;
        record.id = *transferId_;
        record.direction
            = kind_ == Kind::download ? FileTransfer::Direction::download : FileTransfer::Direction::upload;
        record.filename = DownloadFolder::shownName(QString::fromStdString(info.name));
        record.url = FileTransfer::zmodemURL();
        record.startedAt = QDateTime::currentDateTime();
        record.totalBytes = info.size;
        record.state = FileTransfer::TransferState::active;
        record.isZmodem = true;
        manager_->insertZmodemTransfer(record);
    }
    // Opened only after the record exists, so that a file that can't be created shows up in the
    // list as failed.
    if (kind_ == Kind::download && !openFileForWriting(info.name)) {
        failSaving();
        return false;
    }
    return true;
}

bool ZmodemTransferSession::fileData(const std::vector<uint8_t>& bytes)
{
    if (file_) {
        const auto size = static_cast<qint64>(bytes.size());
        // A short write is a failure too: 1000 of 1024 bytes taken would leave a gap in the file.
        if (file_->write(reinterpret_cast<const char*>(bytes.data()), size) != size) {
            log(QStringLiteral("Write failed: ") + file_->errorString());
            failSaving();
            return false;
        }
    }
    rawBytesWritten_ += static_cast<qint64>(bytes.size());
    updateProgress(rawBytesWritten_);
    return true;
}

bool ZmodemTransferSession::fileCompleted()
{
    // The last count may have been held back by updateProgress() if the announced size was wrong,
    // as with 10000 bytes announced and 9500 received.
    bytesTransferred_ = rawBytesWritten_;
    // Written bytes may still sit in QFile's buffer, so a full disk can show only here, before the
    // file is reported as saved.
    if (file_ && !file_->flush()) {
        log(QStringLiteral("Write failed: ") + file_->errorString());
        failSaving();
        return false;
    }
    // Letting go of file_ is what keeps the file: discardPartialFile() deletes only while it is
    // set.
    closeFile();
    log(QStringLiteral("File completed: %1 bytes").arg(bytesTransferred_));
    emit progressChanged(bytesTransferred_, totalBytes_, cps_);
    const std::optional<QString> saved = std::exchange(filePath_, std::nullopt);
    if (manager_ && transferId_)
        manager_->completeTransfer(*transferId_, saved);
    return true;
}

void ZmodemTransferSession::updateProgress(qint64 count)
{
    const double time = now();
    // Counts that come too soon after the last report are dropped, but one equal to the total
    // passes, so the display reaches the end.
    if (time - lastUIUpdate_ < progressInterval && count != totalBytes_)
        return;
    lastUIUpdate_ = time;
    bytesTransferred_ = count;
    const double elapsed = time - transferStartTime_;
    // The average since the file started: 5000 bytes after 2 seconds give 2500. With no time
    // passed the earlier rate stays, as there is nothing to divide by.
    if (elapsed > 0)
        cps_ = static_cast<qint64>(static_cast<double>(count) / elapsed);
    emit progressChanged(bytesTransferred_, totalBytes_, cps_);
    if (manager_ && transferId_)
        manager_->updateProgress(*transferId_, count, cps_);
}

// --- Files ------------------------------------------------------------------------------------------------

bool ZmodemTransferSession::openFileForWriting(const std::string& announcedName)
{
    // A file of an earlier offer that never completed is not kept.
    discardPartialFile();
    const QString folder = FileTransferManager::downloadsDirectory();
    // The name comes from the board, so it is cleaned before it becomes part of a path; if nothing
    // usable remains, the file is called "download".
    QString name = DownloadFolder::sanitizedName(
        QString::fromUtf8(announcedName.data(), static_cast<qsizetype>(announcedName.size())));
    if (!DownloadFolder::isUsable(name))
        name = QStringLiteral("download");
    DownloadFolder::Error error;
    file_ = DownloadFolder::createExclusive(folder, name, &error);
    if (!file_) {
        log(QStringLiteral("Can't create %1: %2").arg(QDir(folder).filePath(name), error.message));
        filePath_.reset();
        return false;
    }
    // Read back from the open file, so that discardPartialFile() removes exactly the file made
    // here.
    filePath_ = file_->fileName();
    return true;
}

// Leaves filePath_ alone, because both callers need it afterwards: one to hand it on, the other to
// delete the file.
void ZmodemTransferSession::closeFile()
{
    if (file_)
        file_->close();
    file_.reset();
}

void ZmodemTransferSession::discardPartialFile()
{
    if (!file_)
        return;
    closeFile();
    if (filePath_)
        QFile::remove(*filePath_);
    filePath_.reset();
}

// Ends the session when the download can't be written. The engine's cancel sequence goes out
// before finish(), and callers return false so that the batch they are in stops.
void ZmodemTransferSession::failSaving()
{
    discardPartialFile();
    if (manager_ && transferId_)
        manager_->failTransfer(
            *transferId_, FileTransferManager::saveFailureText(FileTransferManager::downloadsDirectory()));
    processActions(engine_.cancel());
    finish(true);
}

void ZmodemTransferSession::finish(bool failed)
{
    if (finished_)
        return;
    // Set before anything else: the signals and calls below can lead back here, and the second
    // call must do nothing.
    finished_ = true;
    if (failed) {
        if (state_ != TransferState::completed)
            setState(TransferState::failed);
        if (manager_ && transferId_)
            manager_->failTransfer(*transferId_, std::nullopt);
    }
    // The file being written had no fileCompleted: it is not whole and is not kept.  Files that completed
    // earlier in the transfer stay.
    discardPartialFile();
    if (uploadCopyFolder_) {
        QDir(*uploadCopyFolder_).removeRecursively();
        uploadCopyFolder_.reset();
    }
    loopRunning_ = false;
    // Comes last, when the partial file and the upload's copy are gone and no pump or timer will
    // be set again.
    if (onFinished)
        onFinished();
}

void ZmodemTransferSession::cancel()
{
    // Also while a cancel is going out: sending can call back into the session.
    if (finished_ || cancelling_)
        return;
    cancelling_ = true;
    // If the engine's answer includes a failure, carryOut() has already finished the session and
    // the call below returns at once.
    processActions(engine_.cancel());
    finish(true);
}

} // namespace tavren
