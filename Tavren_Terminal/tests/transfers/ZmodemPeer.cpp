/*
 * Joins a program in a pseudo-terminal to a ZMODEM session. Output goes through the trigger
 * detector to the screen until a trigger creates the session, which then gets each chunk whole
 * until it finishes. The session's replies come back through sendBytes to the shell. Later output
 * goes to the screen again, but a peer never makes a second session.
 */
#include "ZmodemPeer.h"

namespace tavren::test {

ZmodemPeer::ZmodemPeer(TransferClock clock)
    : clock_(std::move(clock))
{
    manager_.onRevealFile = [](const QString&) {};
    shell_.onDataReceived = [this](const QByteArray& chunk) { received(chunk); };
    shell_.onProcessExit = [this](int status, std::optional<int>) { exitStatus_ = status; };
    // The client has no signal for an emptied input queue; a short poll stands in for the terminal
    // session's own drain signal, and only while something is queued.
    drainWatch_.setInterval(1);
    QObject::connect(&drainWatch_, &QTimer::timeout, [this] {
        if (shell_.pendingInputBytes() > 0)
            return;
        drainWatch_.stop();
        if (session_ && !sessionEnded_)
            session_->writeQueueDrained();
    });
}

ZmodemPeer::~ZmodemPeer()
{
    // Stopped first because its handler calls the session, and the wait below turns the event
    // loop.
    drainWatch_.stop();
    delete session_;
    if (shell_.isConnected()) {
        shell_.disconnect();
        waitFor([&] { return exitStatus_.has_value(); }, 5000);
    }
}

bool ZmodemPeer::start(const QStringList& command, const QString& folder)
{
    try {
        shell_.connect(command.first(), command.mid(1), folder, 80, 24);
    } catch (const LocalShellError&) {
        return false;
    }
    return true;
}

void ZmodemPeer::sendBytes(const QByteArray& bytes)
{
    bytesSent_ += bytes.size();
    shell_.send(bytes);
    if (onTraffic && session_ && !sessionEnded_)
        onTraffic(bytesReceived_, bytesSent_);
    // The timer is needed only when input is left queued; otherwise isWriteQueueDrained is already
    // true.
    if (shell_.pendingInputBytes() > 0 && !drainWatch_.isActive())
        drainWatch_.start();
}

void ZmodemPeer::received(const QByteArray& chunk)
{
    if (session_ && !sessionEnded_) {
        bytesReceived_ += chunk.size();
        session_->receive(chunk);
        if (onTraffic)
            onTraffic(bytesReceived_, bytesSent_);
        return;
    }
    const ZmodemTriggerDetector::Result result = detector_.feed(
        std::span(reinterpret_cast<const uint8_t*>(chunk.constData()), size_t(chunk.size())));
    const std::vector<uint8_t> shown = result.terminal.toVector();
    screen_.append(reinterpret_cast<const char*>(shown.data()), qsizetype(shown.size()));
    if (!result.trigger || session_)
        return;
    detected_ = result.trigger->kind;
    const std::vector<uint8_t> trigger = result.trigger->bytes.toVector();
    session_ = new ZmodemTransferSession(result.trigger->kind, *this, clock_);
    // The manager and the finish callback are set before start, so that they are in place for
    // whatever it triggers.
    session_->setFileTransferManager(&manager_);
    session_->onFinished = [this] { sessionEnded_ = true; };
    detector_.reset();
    session_->start(QByteArray(reinterpret_cast<const char*>(trigger.data()), qsizetype(trigger.size())));
    if (onSessionStarted)
        onSessionStarted(*session_);
}

bool ZmodemPeer::waitForEnd(int timeoutMs)
{
    // The session and the program can end in either order, so both are awaited.
    return waitFor([&] { return sessionEnded_ && exitStatus_.has_value(); }, timeoutMs);
}

} // namespace tavren::test
