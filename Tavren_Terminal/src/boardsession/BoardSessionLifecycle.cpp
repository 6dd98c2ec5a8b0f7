/*
 * Carries a board session's connection from connect to close over one shared transport. A connect
 * runs `beginConnect`, which clears what the last connection left, then the installing of the
 * reports, and then the opening, which stores the host that a refused certificate is reported
 * with. Bytes that arrive go through the scanner until it finds the marker, a refused login or too
 * much text. After a loss the session asks for the next wait; the attempt count behind it grows
 * across connects and returns to 0 on packet mode, a refused certificate or the user's close.
 */
#include "boardsession/BoardSessionLifecycle.h"

#include "boardsession/BoardCertificateText.h"
#include "boardsession/TelnetBoardTransport.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::chrono::seconds BoardSessionLifecycle::reconnectDelay(int attempt)
{
    // The clamp keeps the shift in range for any count: attempt 3 waits 8 s, attempt 5 and later
    // reach 32 and are cut to 30, and 0 or less gives 1 s.
    const int exponent = std::clamp(attempt, 0, 5);
    return std::min(std::chrono::seconds(1 << exponent), std::chrono::seconds(30));
}

QString BoardSessionLifecycle::unreachableText(const QString& boardName)
{
    return u"Couldn't reach "_s + boardName + u". Try again later."_s;
}

QString BoardSessionLifecycle::invalidPortText(const QString& boardName)
{
    return u"The port of "_s + boardName + u" is not valid."_s;
}

namespace {

std::vector<QByteArray> loginRefusalTextList()
{
    std::vector<QByteArray> texts;
    for (const char* text : BoardSessionLifecycle::loginRefusalTexts)
        texts.emplace_back(text);
    return texts;
}

} // namespace

std::shared_ptr<BoardTransport> BoardSessionLifecycle::transportOr(std::unique_ptr<BoardTransport> scripted)
{
    if (scripted)
        return scripted;
    // Made without a QObject parent, since the shared pointer owns it and a parent would delete it
    // a second time.
    return std::make_shared<TelnetBoardTransport>();
}

BoardSessionLifecycle::BoardSessionLifecycle(
    std::string logTag, std::shared_ptr<BoardTransport> transport, Scheduler* scheduler)
    : logTag_(std::move(logTag))
    , scanner_(loginRefusalTextList())
    , transport_(std::move(transport))
    , scheduler_(scheduler ? scheduler : &Scheduler::system())
{
}

// Leaves the attempt count alone: the schedule connects through here too, and a reset would make
// each failed attempt wait 2 s again and never reach the limit.
void BoardSessionLifecycle::beginConnect()
{
    intentionalDisconnect_ = false;
    cancelReconnect();
    closeTask_.cancel();
    closeTask_ = {};
    scanner_.reset();
    certificateRefusal_.reset();
}

void BoardSessionLifecycle::refuseStoredPort(qint64 port)
{
    Log::debug([&] { return logTag_ + " Stored port " + std::to_string(port) + " cannot be connected to"; });
    stopReconnecting();
}

void BoardSessionLifecycle::installReports(BoardTransport::FrontEnd frontEnd, const QString& username,
    const QString& password, QObject* context, Reports reports)
{
    transport_->configure(frontEnd, username, password);
    transport_->setBinaryMode(false);
    // Turns null when `context` is destroyed. The transport can outlive the session during a
    // delayed close, so each callback tests it before calling into the session.
    QPointer<QObject> guard(context);
    transport_->onDataReceived = [guard, received = std::move(reports.received)](const QByteArray& bytes) {
        if (guard)
            received(bytes);
    };
    transport_->onReady = nullptr;
    transport_->onConnectionLost = [guard, lost = std::move(reports.lost)] {
        if (guard)
            lost();
    };
    transport_->onConnectionFailed = [guard, failed = std::move(reports.failed)] {
        if (guard)
            failed();
    };
    // Uses `this` as well as the guard, so the lifecycle must live as long as `context`.
    transport_->onCertificateRefused
        = [this, guard, refused = std::move(reports.certificateRefused)](const QString& sentence) {
              if (!guard)
                  return;
              // Runs before the session is told, so that `certificateRefusal` already holds the
              // sentence when the session reads it.
              refuseCertificate(sentence);
              if (refused)
                  refused();
          };
    transport_->onCertificateTrustChanged
        = [this, guard, changed = std::move(reports.certificateTrustChanged)] {
              // A connect or the user's close clears the refusal, so a trust change that comes
              // after either starts nothing.
              if (guard && certificateRefusal_ && changed)
                  changed();
          };
}

void BoardSessionLifecycle::refuseCertificate(const QString& sentence)
{
    Log::debug([&] { return logTag_ + " Certificate refused, not retrying: " + sentence.toStdString(); });
    // Each attempt would meet the same refusal: nothing is retried until the stored certificates change.
    cancelReconnect();
    stopReconnecting();
    reconnectAttempt_ = 0;
    certificateRefusal_ = BoardCertificateText::refusedText(host_, sentence);
}

PreMarkerScanner::Outcome BoardSessionLifecycle::scanBeforeMarker(const QByteArray& chunk)
{
    PreMarkerScanner::Outcome outcome = scanner_.append(chunk);
    switch (outcome.kind) {
    case PreMarkerScanner::Outcome::Kind::NeedMore:
        // Returns without the reset below, because the scanner must keep this text to recognise a
        // marker or refusal split across chunks.
        return outcome;
    case PreMarkerScanner::Outcome::Kind::Refused:
        Log::debug([&] {
            return logTag_ + " Server rejected credentials: " + scanner_.cleanedText().toStdString();
        });
        // Retrying would send the refused password again and again until the board locks the account:
        // nothing follows a refusal, so a schedule that led here is over too.
        stopReconnecting();
        break;
    case PreMarkerScanner::Outcome::Kind::Overflow:
        Log::debug(
            [&] { return logTag_ + " No packet marker in the first 1 MiB, giving the connection up"; });
        // As the client's own marker wait does: closed and reported lost, so the schedule takes over.
        transport_->closeAsLost("no packet marker in the first 1 MiB");
        break;
    case PreMarkerScanner::Outcome::Kind::Marker:
        break;
    }
    // Comes after the logging above, which still reads the scanner's text.
    scanner_.reset();
    return outcome;
}

bool BoardSessionLifecycle::scheduleReconnect(
    QObject* context, std::function<void()> attempt, SourceLocation where)
{
    // Tested before the count goes up: at 9 the tenth attempt is still scheduled, at 10 the
    // schedule ends.
    if (reconnectAttempt_ >= maxReconnectAttempts) {
        Log::debug([&] { return logTag_ + " Max reconnect attempts reached, giving up"; }, where);
        isReconnecting_ = false;
        return false;
    }
    isReconnecting_ = true;
    // Raised before the delay is worked out, so the first wait is 2 s and not 1.
    ++reconnectAttempt_;
    const std::chrono::seconds delay = reconnectDelay(reconnectAttempt_);
    Log::debug(
        [&] {
            return logTag_ + " Reconnecting in " + std::to_string(delay.count()) + "s (attempt "
                + std::to_string(reconnectAttempt_) + ")";
        },
        where);
    reconnectTask_.cancel();
    reconnectTask_ = scheduler_->schedule(delay, context, [this, attempt = std::move(attempt)] {
        // The handle is dropped first, so that an attempt going through `beginConnect` does not
        // cancel the task it is running in.
        reconnectTask_ = {};
        attempt();
    });
    return true;
}

void BoardSessionLifecycle::reachedPacketMode()
{
    isReconnecting_ = false;
    reconnectAttempt_ = 0;
}

// Lowers the flag only. The count stays, which `hasGivenUp` relies on, and a wait already pending
// needs `cancelReconnect`.
void BoardSessionLifecycle::stopReconnecting()
{
    isReconnecting_ = false;
}

void BoardSessionLifecycle::cancelReconnect()
{
    reconnectTask_.cancel();
    reconnectTask_ = {};
}

// Does not close the transport; `closeAfterDelay` does that. The intentional mark stays until the
// next `beginConnect`.
void BoardSessionLifecycle::endByUser()
{
    intentionalDisconnect_ = true;
    certificateRefusal_.reset();
    cancelReconnect();
    isReconnecting_ = false;
    reconnectAttempt_ = 0;
}

void BoardSessionLifecycle::closeAfterDelay()
{
    // The transport stays alive for the close even when the session is removed at once.
    std::shared_ptr<BoardTransport> transport = transport_;
    closeTask_.cancel();
    // Has no context and captures the transport instead of `this`, so the close needs nothing from
    // the session. `beginConnect` cancels it, or it would cut a new connection made within the 200
    // ms.
    closeTask_ = scheduler_->schedule(closeDelay, nullptr, [transport] { transport->disconnect(); });
}

} // namespace tavren
