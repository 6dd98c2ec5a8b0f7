#include "chat/ChatSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardCertificateText.h"

#include <utility>

namespace tavren {

// A loss starts one sequence of at most five attempts, each after its delay.  An attempt succeeds when
// the transport reports itself up; it fails when the transport reports a failure, or when it is still
// connecting 10 s after it began.  The verdict on a failure is taken 1.5 s after the connect at the
// earliest, which keeps the specified rhythm for a board that refuses at once.

void ChatSession::handleConnectionLost()
{
    if (isReconnecting_ || isClosedByUser_)
        return;
    startSequence(1);
}

void ChatSession::startSequence(int firstAttempt)
{
    if (isReconnecting_ || isClosedByUser_)
        return;
    Log::debug([] { return std::string("[ChatSession] Connection lost — reconnecting"); });
    setChatConnected(false);
    hasGivenUp_ = false;
    setReconnectState(true, 0);
    startAttempt(firstAttempt);
}

void ChatSession::startAttempt(int attempt)
{
    setReconnectState(true, attempt);
    attemptState_ = AttemptState::Waiting;
    reconnectTask_
        = scheduler_->schedule(reconnectDelay(attempt), this, [this, attempt] { connectAttempt(attempt); });
}

void ChatSession::connectAttempt(int attempt)
{
    if (!isReconnecting_ || isClosedByUser_)
        return;
    Log::debug([&] {
        return "[ChatSession] Reconnect attempt " + std::to_string(attempt) + " of "
            + std::to_string(maxReconnectAttempts);
    });
    resetConnectionState();
    installPreMarkerRoute();
    attemptState_ = AttemptState::Connecting;
    attemptChecked_ = false;
    transport_->connect(favorite().host, quint16(favorite().port), favorite().usesTLS);
    reconnectTask_
        = scheduler_->schedule(reconnectCheckDelay, this, [this, attempt] { checkAttempt(attempt); });
    attemptLimitTask_ = scheduler_->schedule(reconnectConnectLimit, this, [this, attempt] {
        if (isReconnecting_ && reconnectAttempt_ == attempt && attemptState_ == AttemptState::Connecting) {
            Log::debug(
                [] { return std::string("[ChatSession] Reconnect attempt still connecting after 10 s"); });
            transport_->disconnect();
            attemptFailed(attempt);
        }
    });
}

void ChatSession::checkAttempt(int attempt)
{
    if (!isReconnecting_ || reconnectAttempt_ != attempt)
        return;
    attemptChecked_ = true;
    if (attemptState_ == AttemptState::Failed)
        attemptFailed(attempt);
    // Still connecting: the transport's report, or the 10 s limit, decides.
}

void ChatSession::attemptFailed(int attempt)
{
    attemptLimitTask_.cancel();
    if (attempt < maxReconnectAttempts) {
        startAttempt(attempt + 1);
        return;
    }
    Log::debug([] { return std::string("[ChatSession] Reconnect gave up after five attempts"); });
    finishReconnect(true);
}

void ChatSession::finishReconnect(bool gaveUp)
{
    reconnectTask_.cancel();
    attemptLimitTask_.cancel();
    attemptState_ = AttemptState::None;
    hasGivenUp_ = gaveUp;
    setReconnectState(false, 0);
    if (gaveUp)
        emit connectionStateChanged();
}

void ChatSession::cancelReconnect()
{
    reconnectTask_.cancel();
    attemptLimitTask_.cancel();
    // An attempt already connecting is left alone: if it comes up, the login goes on as usual; if it
    // fails, that failure belongs to the cancelled sequence and starts nothing.
    abandonedAttempt_ = attemptState_ == AttemptState::Connecting;
    attemptState_ = AttemptState::None;
    setReconnectState(false, 0);
}

void ChatSession::setReconnectState(bool reconnecting, int attempt)
{
    if (isReconnecting_ == reconnecting && reconnectAttempt_ == attempt)
        return;
    isReconnecting_ = reconnecting;
    reconnectAttempt_ = attempt;
    emit connectionStateChanged();
}

// A refused certificate is refused again on every attempt: the sequence ends and the session waits for
// the board's stored certificates to change, or for the user's Try Again.
void ChatSession::certificateRefused(const QString& sentence)
{
    if (isClosedByUser_)
        return;
    isTransportUp_ = false;
    if (std::exchange(abandonedAttempt_, false))
        return;
    Log::debug([&] { return "[ChatSession] Certificate refused, not retrying: " + sentence.toStdString(); });
    reconnectTask_.cancel();
    attemptLimitTask_.cancel();
    attemptState_ = AttemptState::None;
    certificateRefusal_ = BoardCertificateText::refusedText(favorite().host, sentence);
    setChatConnected(false);
    setReconnectState(false, 0);
    emit connectionStateChanged();
}

void ChatSession::certificateTrustChanged()
{
    if (!certificateRefusal_ || isClosedByUser_)
        return;
    Log::debug(
        [] { return std::string("[ChatSession] The board's certificates changed, connecting again"); });
    tryAgain();
}

void ChatSession::watchOpen(const QString& target)
{
    scheduler_->schedule(openWatchdogDelay, this, [this, target] {
        if (pendingOpen_ != target)
            return;
        if (!isChatConnected_ || isReconnecting_)
            return;
        Log::debug([&] { return "[ChatSession] No answer to " + target.toStdString() + " — reconnecting"; });
        handleConnectionLost();
        transport_->disconnect();
    });
}

} // namespace tavren
