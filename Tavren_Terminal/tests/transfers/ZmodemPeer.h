#pragma once

#include "TransferTestSupport.h"

#include "connections/LocalShellClient.h"
#include "transfers/FileTransferManager.h"
#include "transfers/ZmodemConnection.h"
#include "transfers/ZmodemTransferSession.h"

#include "TavrenANSI/zmodem/ZmodemTriggerDetector.h"

#include <QTimer>

#include <memory>
#include <optional>

namespace tavren::test {

// lrzsz's sz or rz in a pseudo-terminal of the local shell client, wired as a terminal session wires a
// transfer: the start detector on the received stream, then every chunk to the transfer session until it
// ends.  The connection side's drain signal is the client's input queue running empty.
class ZmodemPeer : public ZmodemConnection {
public:
    explicit ZmodemPeer(TransferClock clock = TransferClock::system());
    ~ZmodemPeer() override;

    // Runs the program (sz, rz with arguments) in the folder.
    bool start(const QStringList& command, const QString& folder);

    void sendBytes(const QByteArray& bytes) override;
    bool isWriteQueueDrained() const override { return shell_.pendingInputBytes() == 0; }

    FileTransferManager& manager() { return manager_; }
    ZmodemTransferSession* session() const { return session_; }
    std::optional<ZmodemTriggerDetector::Kind> detected() const { return detected_; }
    bool sessionEnded() const { return sessionEnded_; }
    std::optional<int> exitStatus() const { return exitStatus_; }
    int childPID() const { return shell_.childPID(); }
    const QByteArray& screen() const { return screen_; }
    qint64 bytesSent() const { return bytesSent_; }

    // After every chunk either way while the session runs: the bytes received and sent so far.
    std::function<void(qint64 received, qint64 sent)> onTraffic;
    // Called right after the session started: an upload's test provides its file here.
    std::function<void(ZmodemTransferSession&)> onSessionStarted;

    // Until the session has ended and the program has exited.
    bool waitForEnd(int timeoutMs = 60'000);

private:
    void received(const QByteArray& chunk);
    void watchDrain();

    TransferClock clock_;
    LocalShellClient shell_;
    FileTransferManager manager_;
    ZmodemTriggerDetector detector_;
    ZmodemTransferSession* session_ = nullptr;
    std::optional<ZmodemTriggerDetector::Kind> detected_;
    bool sessionEnded_ = false;
    std::optional<int> exitStatus_;
    QByteArray screen_;
    qint64 bytesSent_ = 0;
    qint64 bytesReceived_ = 0;
    QTimer drainWatch_;
};

} // namespace tavren::test
