#pragma once

#include "transfers/TransferClock.h"

#include "TavrenANSI/zmodem/ZmodemEngine.h"
#include "TavrenANSI/zmodem/ZmodemFileInfo.h"
#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace tavren {

class FileTransferManager;
class ZmodemConnection;

// One ZMODEM transfer over a terminal session's connection.  The terminal window found its start in the
// received stream; from then on every received chunk comes here instead of to the screen.  A download
// writes each announced file into the Downloads folder; an upload waits for the user's file and sends a
// temporary copy of it.  Each file becomes a record in the session's FileTransferManager.
//
// The engine runs when bytes arrive, when the connection's write queue drains while a file streams out,
// and when the silence timer fires; it never polls.  Silence is time without anything the engine
// understood (a header or data), not time without bytes, so a board that keeps printing text cannot hold
// a dead transfer open.  Confined to the main thread.
class ZmodemTransferSession : public QObject {
    Q_OBJECT

public:
    enum class TransferState { negotiating, transferring, completed, failed, cancelled };
    using Kind = ZmodemTriggerDetector::Kind;

    static constexpr double silenceSeconds = 10.0;
    static constexpr double keepWaitingSeconds = 20.0;
    static constexpr double progressInterval = 0.25;
    // Bytes kept from before an upload's engine starts: the receiver's ZRINIT that started the session.
    static constexpr qsizetype maxHeldBeforeStart = 20;
    // Engine steps per event-loop turn, so that a fast stream leaves room for the window.
    static constexpr int stepsPerTurn = 64;

    ZmodemTransferSession(Kind kind, ZmodemConnection& connection,
        TransferClock clock = TransferClock::system(), QObject* parent = nullptr);
    ~ZmodemTransferSession() override;

    static QString rawValue(TransferState state);
    static std::optional<TransferState> stateFromRawValue(const QString& raw);

    void setFileTransferManager(FileTransferManager* manager);
    // Called once, right after the session ended.  It may release the session with deleteLater().
    std::function<void()> onFinished;

    void start(const QByteArray& initialData);
    void receive(const QByteArray& chunk);
    // The user's file for an upload; nothing when the chooser was cancelled or failed.
    void provideFile(const std::optional<QString>& path);
    // Stops the transfer on the user's request: the engine's cancel sequence goes to the board.
    void cancel();
    // From the connection: everything queued has been written.
    void writeQueueDrained();

    Kind kind() const { return kind_; }
    TransferState state() const { return state_; }
    const std::optional<ZmodemFileInfo>& currentFile() const { return currentFile_; }
    qint64 bytesTransferred() const { return bytesTransferred_; }
    qint64 totalBytes() const { return totalBytes_; }
    qint64 cps() const { return cps_; }
    bool isFinished() const { return finished_; }
    const ZmodemEngine& engine() const { return engine_; }

signals:
    void stateChanged(TransferState state);
    void currentFileChanged();
    void progressChanged(qint64 bytesTransferred, qint64 totalBytes, qint64 cps);

private:
    void setState(TransferState state);
    void runFirstStep(ZmodemActions actions);
    void schedulePump();
    void pump();
    void armSilenceTimer();
    void silenceTimerFired();
    void keepReceiverWaiting();
    void processActions(const ZmodemActions& actions);
    bool carryOut(const ZmodemAction& action); // false: drop the rest of the list
    bool fileStarted(const ZmodemFileInfo& info);
    bool fileData(const std::vector<uint8_t>& bytes);
    bool fileCompleted();
    void updateProgress(qint64 count);
    bool openFileForWriting(const std::string& announcedName);
    std::optional<ZmodemFileOffer> makeOffer(const QString& path);
    void failSaving();
    void finish(bool failed);
    void closeFile();
    void discardPartialFile();
    double now() const { return clock_.now(); }

    const Kind kind_;
    ZmodemConnection& connection_;
    TransferClock clock_;
    ZmodemEngine engine_;
    QPointer<FileTransferManager> manager_;

    TransferState state_ = TransferState::negotiating;
    std::optional<ZmodemFileInfo> currentFile_;
    qint64 bytesTransferred_ = 0;
    qint64 totalBytes_ = 0;
    qint64 cps_ = 0;

    std::unique_ptr<QFile> file_; // the download file being written, until its fileCompleted
    std::optional<QString> filePath_;
    qint64 rawBytesWritten_ = 0;
    double lastUIUpdate_ = 0;
    double transferStartTime_ = 0;
    std::optional<QUuid> transferId_;
    std::optional<QString> uploadCopyFolder_;

    QByteArray pendingData_;
    QByteArray cancelWatch_;
    bool engineStarted_ = false;
    bool loopRunning_ = false;
    bool finished_ = false;
    bool pumpScheduled_ = false;
    bool silenceTimerArmed_ = false;
    bool inPump_ = false;
    bool cancelling_ = false;
    double lastHeard_ = 0; // the last time the engine understood something, or the last silence tick
};

} // namespace tavren
