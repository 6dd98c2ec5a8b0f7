#include "mail/MailSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

MailSession::MailSession(
    Favorite favorite, QString username, QString password, Services services, QObject* parent)
    : AppMailSession(std::move(favorite), parent)
    , username_(std::move(username))
    , password_(std::move(password))
    , transport_(BoardSessionLifecycle::transportOr(std::move(services.transport)))
    , scheduler_(services.scheduler ? services.scheduler : &Scheduler::system())
    , defaults_(services.defaults ? services.defaults : &Defaults::standard())
    , lifecycle_("[MailSession]", transport_, scheduler_)
    , setMailCount_(std::move(services.setMailCount))
    , sounds_(services.sounds)
    , upload_(std::move(services.upload))
{
    isThreaded_ = defaults_->boolValue(QLatin1String(organizeByConversationKey));
}

MailSession::~MailSession()
{
    // Whatever ends below ends with the session: nobody is told of it any more.
    blockSignals(true);
    // The transport may outlive the session for a pending close; it must not call back into it.
    transport_->clearCallbacks();
    dropPacketClient();
    // Whoever still waits gets its one answer, and the threads of a scan or an import stop.
    finishRawSourceCallbacks(std::nullopt, std::nullopt);
    endUploadWait();
    stopAccountStatusPoll();
    cancelledFlag_->store(true);
    endImportAsLost();
}

std::chrono::seconds MailSession::reconnectDelay(int attempt)
{
    return BoardSessionLifecycle::reconnectDelay(attempt);
}

QString MailSession::unreachableText(const QString& boardName)
{
    return BoardSessionLifecycle::unreachableText(boardName);
}

QString MailSession::invalidPortText(const QString& boardName)
{
    return BoardSessionLifecycle::invalidPortText(boardName);
}

QString MailSession::neverStartedText(const QString& boardName)
{
    return u"Mail on "_s + boardName + u" did not start after three tries. Please try again later."_s;
}

bool MailSession::isConnected() const
{
    return transport_->isConnected();
}

// MARK: connecting

void MailSession::connect()
{
    if (!lifecycle_.isReconnecting())
        brokenStreams_ = 0; // the user's own connect starts the count afresh
    streamBroke_ = false;
    lifecycle_.beginConnect();
    dropPacketClient();
    // A token asked for on the earlier connection can no longer come, nor an import's answer.
    endUploadWait();
    endImportAsLost();

    const bool prepared
        = lifecycle_.prepareConnection(favorite(), BoardTransport::FrontEnd::Mail, username_, password_, this,
            { [this](const QByteArray& bytes) { handlePreMagicData(bytes); }, [this] { connectionLost(); },
                [this] { connectionFailed(); }, [this] { emit connectionStateChanged(); },
                [this] { connect(); } });
    if (!prepared) {
        setConnectionError(invalidPortText(favorite().name));
        return;
    }
    emit connectionStateChanged();
    lifecycle_.openConnection(favorite());
}

void MailSession::connectionLost()
{
    const bool wasConnected = isMailConnected_;
    isMailConnected_ = false;
    setLoadingList(false);
    endUploadWait();
    // The board forgets an import with its connection: no answer will come for the waiting batch.
    endImportAsLost();
    if (wasConnected)
        emit connectionStateChanged();
    if (lifecycle_.isIntentionallyDisconnected() || giveUpOnBrokenStreams())
        return;
    scheduleReconnect();
}

bool MailSession::giveUpOnBrokenStreams()
{
    if (!streamBroke_) {
        brokenStreams_ = 0;
        return false;
    }
    streamBroke_ = false;
    // The board's first answer reset the schedule, so a board that breaks the stream right after it would
    // be logged into again every 2 s for ever: these ends wait longer each time and end the schedule.
    if (++brokenStreams_ >= brokenStreamsBeforeGivingUp) {
        Log::debug(
            [] { return std::string("[MailSession] The packet stream broke three times, giving up"); });
        lifecycle_.cancelReconnect();
        lifecycle_.stopReconnecting();
        lifecycle_.setReconnectAttempt(0);
        setConnectionError(neverStartedText(favorite().name));
        emit connectionStateChanged();
        return true;
    }
    lifecycle_.setReconnectAttempt(std::max(lifecycle_.reconnectAttempt(), brokenStreams_ - 1));
    return false;
}

void MailSession::connectionFailed()
{
    if (!lifecycle_.isIntentionallyDisconnected())
        scheduleReconnect();
}

// MARK: before the marker

void MailSession::handlePreMagicData(const QByteArray& chunk)
{
    if (packetClient_) {
        feedPacketClient(chunk);
        return;
    }
    const PreMarkerScanner::Outcome outcome = lifecycle_.scanBeforeMarker(chunk);
    if (outcome.kind == PreMarkerScanner::Outcome::Kind::Refused)
        refuseLogin();
    else if (outcome.kind == PreMarkerScanner::Outcome::Kind::Marker)
        enterPacketMode(outcome.rest);
}

void MailSession::refuseLogin()
{
    setConnectionError(QString::fromLatin1(loginFailedText));
    emit connectionStateChanged();
    // A connection the client closes itself is not reported as lost: no reconnect follows.
    transport_->disconnect();
}

void MailSession::enterPacketMode(const QByteArray& rest)
{
    transport_->setBinaryMode(true);
    packetClient_ = std::make_unique<PacketClient>(nullptr);
    QPointer<MailSession> self(this);
    packetClient_->onPacket = [self](PacketClient::PacketType type, const QByteArray& payload) {
        if (self)
            self->handlePacket(type, payload);
    };
    transport_->onDataReceived = [self](const QByteArray& bytes) {
        if (self)
            self->feedPacketClient(bytes);
    };
    emit connectionStateChanged();
    if (!rest.isEmpty())
        feedPacketClient(rest);
    Log::debug([] { return std::string("[MailSession] TVP packet mode activated"); });
}

void MailSession::feedPacketClient(QByteArrayView bytes)
{
    if (!packetClient_)
        return;
    PacketClient* framer = packetClient_.get();
    framer->receive(bytes);
    // A frame handler may have started a new connection; the framer then belongs to nobody.
    if (packetClient_.get() == framer && framer->isBroken() && !streamBroke_) {
        Log::debug(
            [] { return std::string("[MailSession] The packet stream broke, treating it as a loss"); });
        streamBroke_ = true;
        transport_->closeAsLost("the packet stream broke");
    }
}

void MailSession::dropPacketClient()
{
    forgetQueuedPackets();
    if (!packetClient_)
        return;
    // It may be draining right now (a frame handler reconnected): it stops delivering and goes later.
    packetClient_->onPacket = nullptr;
    packetClient_.release()->deleteLater();
}

// MARK: reconnecting

void MailSession::scheduleReconnect()
{
    const bool waiting = lifecycle_.scheduleReconnect(this, [this] {
        if (!isMailConnected_)
            connect();
    });
    if (!waiting && !isMailConnected_)
        setConnectionError(unreachableText(favorite().name));
    emit connectionStateChanged();
}

// MARK: ending

void MailSession::disconnect()
{
    lifecycle_.endByUser();
    finishRawSourceCallbacks(std::nullopt, std::nullopt);
    endUploadWait();
    stopAccountStatusPoll();
    endImportAsLost();
    if (packetClient_)
        sendJson(QJsonObject { { u"type"_s, u"quit"_s } });
    else
        transport_->send(QByteArrayLiteral("QUIT\r"));
    closeTransportAfterDelay();
    isMailConnected_ = false;
    emit connectionStateChanged();
}

void MailSession::closeTransportAfterDelay()
{
    lifecycle_.closeAfterDelay();
}

// MARK: state

void MailSession::setConnectionError(std::optional<QString> error)
{
    if (connectionError_ == error)
        return;
    connectionError_ = std::move(error);
    emit connectionStateChanged();
}

void MailSession::clearConnectionError()
{
    setConnectionError(std::nullopt);
}

void MailSession::finishRawSourceCallbacks(std::optional<qint64> id, const std::optional<QByteArray>& bytes)
{
    // Taken out first: a completion may ask again, and that request must wait for its own answer.
    std::map<qint64, QList<RawSourceCompletion>> taken;
    if (id) {
        auto found = rawSourceCallbacks_.find(*id);
        if (found == rawSourceCallbacks_.end())
            return;
        taken.emplace(found->first, std::move(found->second));
        rawSourceCallbacks_.erase(found);
    } else {
        taken.swap(rawSourceCallbacks_);
    }
    for (auto& [key, completions] : taken)
        for (const RawSourceCompletion& completion : completions)
            if (completion)
                completion(bytes);
}

void MailSession::endUploadWait(const std::optional<MailUploadToken>& token)
{
    uploadTokenTimeoutTask_.cancel();
    uploadTokenTimeoutTask_ = {};
    UploadTokenCompletion waiting = std::move(uploadTokenContinuation_);
    uploadTokenContinuation_ = nullptr;
    if (waiting)
        waiting(token);
}

} // namespace tavren
