#include "boardsession/BoardSessionLifecycle.h"

#include "boardsession/TelnetBoardTransport.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

std::chrono::seconds BoardSessionLifecycle::reconnectDelay(int attempt)
{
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

void BoardSessionLifecycle::beginConnect()
{
    intentionalDisconnect_ = false;
    cancelReconnect();
    closeTask_.cancel();
    closeTask_ = {};
    scanner_.reset();
}

bool BoardSessionLifecycle::scheduleReconnect(
    QObject* context, std::function<void()> attempt, SourceLocation where)
{
    if (reconnectAttempt_ >= maxReconnectAttempts) {
        Log::debug([&] { return logTag_ + " Max reconnect attempts reached, giving up"; }, where);
        isReconnecting_ = false;
        return false;
    }
    isReconnecting_ = true;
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

void BoardSessionLifecycle::stopReconnecting()
{
    isReconnecting_ = false;
}

void BoardSessionLifecycle::cancelReconnect()
{
    reconnectTask_.cancel();
    reconnectTask_ = {};
}

void BoardSessionLifecycle::endByUser()
{
    intentionalDisconnect_ = true;
    cancelReconnect();
    isReconnecting_ = false;
    reconnectAttempt_ = 0;
}

void BoardSessionLifecycle::closeAfterDelay()
{
    // The transport stays alive for the close even when the session is removed at once.
    std::shared_ptr<BoardTransport> transport = transport_;
    closeTask_.cancel();
    closeTask_ = scheduler_->schedule(closeDelay, nullptr, [transport] { transport->disconnect(); });
}

} // namespace tavren
