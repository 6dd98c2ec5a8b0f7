/*
 * Runs one board connection for the native chat, from login through incoming events to the close.
 * Bytes first pass through handlePreMagicData, which looks for a refused login and for the marker;
 * enterPacketMode then routes them to feedPackets, and JSON payloads go on through handlePacket
 * and an ordered queue to applyEvent. When a connection ends, transportEnded reads the flags the
 * other methods maintain to choose between ignoring, retrying and giving up. connect clears what
 * the previous connection left before it starts the next one.
 */
#include "chat/ChatSession.h"

#include "TavrenANSI/Log.h"
#include "boardsession/BoardJson.h"
#include "boardsession/TelnetBoardTransport.h"
#include "connections/PacketClient.h"
#include "platform/Defaults.h"
#include "transfers/FileTransferManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <cstdio>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr QByteArrayView refusalTexts[] = { "Auto-login failed", "requires auto-login credentials" };
// The length of the second phrase. scanPreMarker sizes its overlap between chunks from it, so it
// must grow with any longer phrase added above.
constexpr qsizetype longestRefusal = 31;
// An escape sequence that has not met its "m" after this many bytes is taken as plain text.
constexpr qsizetype escapeLimit = 256;

std::string logText(const QString& text)
{
    return text.toStdString();
}

} // namespace

ChatSession::ChatSession(
    Favorite favorite, QString username, QString password, Services services, QObject* parent)
    : AppChatSession(std::move(favorite), parent)
    , username_(std::move(username))
    , password_(std::move(password))
    , scheduler_(services.scheduler ? services.scheduler : &Scheduler::system())
    , defaults_(services.defaults ? services.defaults : &Defaults::standard())
    , notifier_(services.notifier)
    , uploader_(services.uploader)
    , chatMessages_(this)
{
    // Ownership becomes shared here because disconnect hands a copy to a delayed task that may
    // outlive the session.
    if (services.transport)
        transport_ = std::move(services.transport);
    else
        transport_ = std::make_shared<TelnetBoardTransport>();
    roomOpenedAt_ = scheduler_->now();
    peopleCollator_.setCaseSensitivity(Qt::CaseInsensitive);
    fileTransferManager_ = new FileTransferManager(this);
    // The constructor's parameter has the same name as the accessor and was moved from above, so
    // the host is read through this->.
    fileTransferManager_->setConnectedHost(this->favorite().host);
    if (notifier_)
        notifier_->registerSession(this);
}

ChatSession::~ChatSession()
{
    // The transport may outlive the session for a pending close; it must not call back into it.
    transport_->clearCallbacks();
}

std::chrono::milliseconds ChatSession::reconnectDelay(int attempt)
{
    static constexpr std::chrono::milliseconds delays[] = { std::chrono::milliseconds(500),
        std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8), std::chrono::seconds(16) };
    // Attempts outside 1 to 5 are clamped: 0 waits 500 ms like attempt 1, attempt 3 picks index 2
    // for 4 s, and attempt 9 waits 16 s like attempt 5.
    const int index = std::clamp(attempt, 1, int(std::size(delays))) - 1;
    return delays[index];
}

QString ChatSession::hexByteStrings(QByteArrayView bytes)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (char c : bytes) {
        char hex[3];
        // The cast through unsigned char keeps a byte such as 0xff from being sign-extended, which
        // would print "ffffffff" instead of "ff". The three-byte buffer holds two digits and the
        // terminator.
        std::snprintf(hex, sizeof hex, "%02x", unsigned(static_cast<unsigned char>(c)));
        parts.append(QString::fromLatin1(hex));
    }
    return parts.join(u' ');
}

// MARK: connecting

QString ChatSession::boardKey() const
{
    return favorite().host + u'_' + QString::number(favorite().port);
}

void ChatSession::connect()
{
    // Checked before any state changes, so a bad port leaves only the error text behind and no
    // attempt is started.
    if (!favorite().hasConnectablePort()) {
        setConnectionError(QString::fromLatin1(invalidPortText));
        return;
    }
    isClosedByUser_ = false;
    hasStarted_ = true;
    boardEnded_ = false;
    clearBoardError();
    abandonedAttempt_ = false;
    certificateRefusal_.reset();
    setChatConnected(false);
    resetConnectionState();
    transport_->configure(BoardTransport::FrontEnd::Chat, username_, password_);
    QPointer<ChatSession> self(this);
    transport_->onReady = [self] {
        if (self)
            self->transportReady();
    };
    transport_->onConnectionLost = [self] {
        if (self)
            self->transportEnded();
    };
    // A failed connect and a lost connection share one handler; transportEnded tells them apart by
    // whether transportReady ran first.
    transport_->onConnectionFailed = transport_->onConnectionLost;
    transport_->onCertificateRefused = [self](const QString& sentence) {
        if (self)
            self->certificateRefused(sentence);
    };
    transport_->onCertificateTrustChanged = [self] {
        if (self)
            self->certificateTrustChanged();
    };
    // The previous connection may have left the data callback pointing at feedPackets, and a new
    // login starts as text again.
    installPreMarkerRoute();
    Log::debug([&] {
        return "[ChatSession] Connecting to " + logText(favorite().host) + ":"
            + std::to_string(quint16(favorite().port));
    });
    transport_->connect(favorite().host, quint16(favorite().port), favorite().usesTLS);
}

void ChatSession::installPreMarkerRoute()
{
    QPointer<ChatSession> self(this);
    transport_->onDataReceived = [self](const QByteArray& bytes) {
        if (self)
            self->handlePreMagicData(bytes);
    };
}

void ChatSession::resetConnectionState()
{
    // Dropping the framer also ends packet mode: isInPacketMode and sendJson go by this pointer
    // alone.
    packetClient_.reset();
    pendingEvents_.clear(); // a worker still reading an old frame hands its event to nobody
    magicBuffer_.clear();
    magicScanned_ = 0;
    cleanTail_.clear();
    pendingEscape_.clear();
    inEscape_ = false;
    isTransportUp_ = false;
    streamBroke_ = false;
    transport_->setBinaryMode(false);
}

bool ChatSession::isConnecting() const
{
    // Derived from the other flags rather than stored: connect() was called, and neither success,
    // a retry sequence nor any of the endings applies.
    return hasStarted_ && !isClosedByUser_ && !isChatConnected_ && !isReconnecting_ && !hasGivenUp_
        && !boardEnded_ && !connectionError_;
}

void ChatSession::tryAgain()
{
    if (isChatConnected_ || isReconnecting_)
        return;
    hasGivenUp_ = false;
    boardEnded_ = false;
    // Gives the new start a full three tries; otherwise the count from the last give-up would end
    // it at the first missing marker.
    markerTimeouts_ = 0;
    connectionError_.reset();
    certificateRefusal_.reset();
    // These members were reset directly, without their setters, so the change is announced here.
    // connect() may emit nothing itself, since the chat already counts as disconnected.
    emit connectionStateChanged();
    connect();
}

void ChatSession::transportReady()
{
    isTransportUp_ = true;
    abandonedAttempt_ = false;
    // A reconnect counts as finished once the transport is up, before the marker is seen. A
    // missing marker after that is handled by transportEnded as an ordinary first connection's
    // would be.
    if (isReconnecting_ && attemptState_ == AttemptState::Connecting) {
        Log::debug([&] {
            return "[ChatSession] Reconnect attempt " + std::to_string(reconnectAttempt_) + " connected";
        });
        finishReconnect(false);
    }
}

void ChatSession::transportEnded()
{
    if (isClosedByUser_)
        return;
    // Read before the flag is cleared, because the choices below depend on whether this connection
    // ever came up.
    const bool wasUp = isTransportUp_;
    isTransportUp_ = false;
    // The late failure of a cancelled sequence's connect is swallowed once. If that connection did
    // come up, transportReady has already cleared the flag.
    if (abandonedAttempt_ && !wasUp) {
        abandonedAttempt_ = false;
        return;
    }
    // Until the attempt has been checked, the failure is only recorded in attemptState_; after the
    // check it is reported from here.
    if (isReconnecting_ && attemptState_ == AttemptState::Connecting) {
        attemptState_ = AttemptState::Failed;
        if (attemptChecked_)
            attemptFailed(reconnectAttempt_);
        return;
    }
    if (wasUp && (!packetClient_ || streamBroke_) && !isReconnecting_) {
        // Up, logged in perhaps, but no marker (the client's marker wait gave up, or the board hung up), or
        // frames we cannot read.  A board that keeps doing that is refusing us or broken; logging in again
        // and again, each time with the password, would not help.  Each such end waits longer.
        if (++markerTimeouts_ >= markerTimeoutsBeforeGivingUp) {
            Log::debug(
                [] { return std::string("[ChatSession] No chat after three connections — giving up"); });
            transport_->disconnect();
            setChatConnected(false);
            hasGivenUp_ = true;
            setConnectionError(QString::fromLatin1(chatNeverStartedText));
            return;
        }
        startSequence(markerTimeouts_);
        return;
    }
    if (wasUp && packetClient_)
        markerTimeouts_ = 0; // the chat worked: an ordinary loss
    handleConnectionLost();
}

// MARK: before the marker

void ChatSession::handlePreMagicData(const QByteArray& chunk)
{
    // Once a framer exists, bytes that still come in by this route are packet data and must not be
    // searched as text.
    if (packetClient_) {
        feedPackets(chunk);
        return;
    }
    // The marker may straddle chunks: search from three bytes before the new ones.
    const qsizetype newFrom = magicBuffer_.size();
    magicBuffer_.append(chunk);
    std::optional<qsizetype> markerEnd;
    // A refusal wins over a marker found in the same chunk, so a refused login does not enter
    // packet mode.
    if (scanPreMarker(newFrom, markerEnd)) {
        refuseLogin();
        return;
    }
    if (markerEnd) {
        enterPacketMode(*markerEnd);
        return;
    }
    // Bounds the memory used by a board that never sends the marker: only the newest 65536 bytes
    // stay.
    if (magicBuffer_.size() > preMarkerTail) {
        const qsizetype drop = magicBuffer_.size() - preMarkerTail;
        magicBuffer_.remove(0, drop);
    }
    // Computed after the trim, since it is an index into the shortened buffer. The last bytes, one
    // fewer than the marker has, stay unsearched: with a four-byte marker and 100 bytes held, the
    // next search starts at 97.
    magicScanned_ = std::max<qsizetype>(0, magicBuffer_.size() - (PacketClient::magic().size() - 1));
}

bool ChatSession::scanPreMarker(qsizetype newFrom, std::optional<qsizetype>& markerEnd)
{
    // Returns whether the new text holds a refusal phrase, and reports through markerEnd the index
    // just past the marker. The search runs on a slice, so searchFrom is added back to the
    // position found.
    const qsizetype searchFrom = std::min(magicScanned_, newFrom);
    if (std::optional<PacketClient::Range> found
        = PacketClient::findMagic(QByteArrayView(magicBuffer_).sliced(searchFrom)))
        markerEnd = searchFrom + found->end;

    // Only text before the marker is examined for a refusal; after it the stream is packets.
    const qsizetype textEnd = markerEnd ? std::max(newFrom, *markerEnd) : magicBuffer_.size();
    const QByteArrayView text = QByteArrayView(magicBuffer_).sliced(newFrom, textEnd - newFrom);
    // A phrase may be split between chunks, so the search also covers the last 30 clean bytes from
    // before: a 31-byte phrase ending in the new text can have at most 30 of them there.
    const qsizetype cleanFrom = std::max<qsizetype>(0, cleanTail_.size() - (longestRefusal - 1));
    for (char c : text) {
        // The escape state lives in members, so a colour code cut by a chunk border is still
        // removed whole and does not split a phrase.
        if (inEscape_) {
            pendingEscape_.append(c);
            if (c == 'm') {
                inEscape_ = false;
                pendingEscape_.clear();
            } else if (pendingEscape_.size() > escapeLimit) {
                // The held bytes are returned to the text rather than dropped, so a phrase among
                // them is still searched.
                inEscape_ = false;
                cleanTail_.append(pendingEscape_);
                pendingEscape_.clear();
            }
        } else if (c == '\x1b') {
            inEscape_ = true;
            pendingEscape_.append(c);
        } else {
            cleanTail_.append(c);
        }
    }
    bool refused = false;
    const QByteArrayView fresh = QByteArrayView(cleanTail_).sliced(std::min(cleanFrom, cleanTail_.size()));
    for (QByteArrayView phrase : refusalTexts)
        refused = refused || fresh.contains(phrase);
    // Done after the search because cleanFrom indexes the untrimmed tail. Cutting to 31 bytes only
    // once 62 are exceeded avoids moving the bytes on every small chunk, and still leaves the 30
    // the next call looks back over.
    if (cleanTail_.size() > 2 * longestRefusal)
        cleanTail_.remove(0, cleanTail_.size() - longestRefusal);
    if (!refused && !markerEnd && Log::debugLogging() && !text.isEmpty()) {
        const QString decoded = QString::fromUtf8(text);
        // Text is logged as such only if it survives the round trip through UTF-8. Other bytes,
        // including a character cut by the chunk border, are logged as hex.
        if (decoded.toUtf8() == text)
            Log::debug([&] { return "[ChatSession] pre-magic text: " + decoded.toStdString(); });
        else
            Log::debug(
                [&] { return "[ChatSession] pre-magic bytes: " + hexByteStrings(text).toStdString(); });
    }
    return refused;
}

void ChatSession::refuseLogin()
{
    Log::debug([] { return std::string("[ChatSession] Auto-login refused by the board"); });
    setConnectionError(QString::fromLatin1(loginFailedText));
    transport_->disconnect();
    // An end reported after this finds the transport down, so it is not counted as a connection
    // without a marker.
    isTransportUp_ = false;
    magicBuffer_.clear();
    magicScanned_ = 0;
}

void ChatSession::enterPacketMode(qsizetype markerEnd)
{
    Log::debug([] { return std::string("[ChatSession] TVP magic found — packet mode"); });
    // Whatever followed the marker in the same chunk is already packet data; it is copied out
    // before the buffer is cleared.
    const QByteArray firstPacketBytes = magicBuffer_.sliced(markerEnd);
    magicBuffer_.clear();
    magicScanned_ = 0;
    cleanTail_.clear();
    pendingEscape_.clear();
    inEscape_ = false;
    transport_->setBinaryMode(true);
    // Has no QObject parent, since the unique_ptr alone owns it.
    packetClient_ = std::make_unique<PacketClient>(nullptr);
    QPointer<ChatSession> self(this);
    packetClient_->onPacket = [self](PacketClient::PacketType type, const QByteArray& payload) {
        if (self)
            self->handlePacket(quint8(type), payload);
    };
    transport_->onDataReceived = [self](const QByteArray& bytes) {
        if (self)
            self->feedPackets(bytes);
    };
    hasGivenUp_ = false;
    if (!firstPacketBytes.isEmpty())
        feedPackets(firstPacketBytes);
    // Handlers run inside feedPackets and may have called disconnect or started a new connection,
    // so the state is checked again before the chat is announced as connected.
    if (!packetClient_ || isClosedByUser_)
        return; // the first frames ended the session
    setChatConnected(true);
    setConnectionError(std::nullopt);
    sendSimple(u"blocks"_s);

    // The order matters after a reconnect: an open still under way comes first, then the
    // conversation on view, and the targets meant for the first connection last. Names carry "@"
    // for a person and "#" for a room.
    std::optional<QString> target;
    if (pendingOpen_)
        target = pendingOpen_;
    else if (viewingDMUser())
        target = u'@' + *viewingDMUser();
    else if (chatChannelName())
        target = u'#' + *chatChannelName();
    else if (dmOnConnect)
        target = u'@' + *dmOnConnect;
    else if (joinRoomOnConnect)
        target = joinRoomOnConnect->startsWith(u'#') ? *joinRoomOnConnect : u'#' + *joinRoomOnConnect;
    if (!target)
        return;
    if (!pendingOpen_ && !conversationKey()) {
        setPendingOpen(target);
        const QString expected = *target;
        // Clears the mark if the board has not answered within ten seconds. The comparison leaves
        // a different target, requested in the meantime, untouched.
        scheduler_->schedule(pendingOpenClearDelay, this, [this, expected] {
            if (pendingOpen_ == expected)
                setPendingOpen(std::nullopt);
        });
    }
    // "@bob" becomes "/dm bob", while "#lobby" keeps its sign and becomes "/join #lobby".
    if (target->startsWith(u'@'))
        sendMessage(u"/dm "_s + target->sliced(1));
    else
        sendMessage(u"/join "_s + *target);
}

void ChatSession::feedPackets(QByteArrayView bytes)
{
    if (!packetClient_)
        return;
    PacketClient* framer = packetClient_.get();
    framer->receive(bytes);
    // A frame handler may have ended packet mode; the framer then belongs to nobody.
    if (packetClient_.get() == framer && framer->isBroken() && !streamBroke_) {
        Log::debug(
            [] { return std::string("[ChatSession] The packet stream broke — treating it as a loss"); });
        // Set before closing, so that transportEnded can count this end with the failed starts
        // even though a framer exists; it also keeps later bytes from closing the connection
        // again.
        streamBroke_ = true;
        transport_->closeAsLost("the packet stream broke");
    }
}

void ChatSession::handlePacket(quint8 type, const QByteArray& payload)
{
    if (type != quint8(PacketClient::PacketType::json))
        return;
    auto pending = std::make_shared<PendingEvent>();
    // The place in the queue is taken before decoding, which is what fixes the order. If a large
    // frame A is followed by a small B, B is ready first but waits until A's worker has finished;
    // then both are applied, A first.
    pendingEvents_.push_back(pending);
    if (payload.size() <= ChatDecodedEvent::offThreadThreshold) {
        pending->decoded = ChatDecodedEvent::decode(payload, false);
        pending->ready = true;
        applyPendingEvents();
        return;
    }
    // A large frame (a hostile body) is read and cut on a worker; what arrives meanwhile waits behind it,
    // so that events still apply in arrival order.
    QPointer<ChatSession> self(this);
    // The worker owns copies of all it needs and only passes the session pointer along; it is
    // tested and used on the main thread.
    QThreadPool::globalInstance()->start([self, pending, payload] {
        ChatDecodedEvent decoded = ChatDecodedEvent::decode(payload, true);
        // Back on the main thread through the application: the session may be gone by then.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, pending, decoded = std::move(decoded)]() mutable {
                pending->decoded = std::move(decoded);
                pending->ready = true;
                if (self)
                    self->applyPendingEvents();
            },
            Qt::QueuedConnection);
    });
}

void ChatSession::applyPendingEvents()
{
    // Applying an event can lead back here, for example when a slot runs a nested event loop and
    // more data arrives. The inner call leaves its event queued for the outer loop, so no event is
    // applied in the middle of another.
    if (applyingEvents_)
        return;
    applyingEvents_ = true;
    QPointer<ChatSession> self(this);
    while (!pendingEvents_.empty() && pendingEvents_.front()->ready) {
        // This reference keeps the decoded event alive after it leaves the queue, even if a
        // handler clears the queue; wholeTexts_ points into it.
        const std::shared_ptr<PendingEvent> next = pendingEvents_.front();
        pendingEvents_.pop_front();
        if (!next->decoded.event)
            continue;
        wholeTexts_ = &next->decoded.wholeTexts;
        applyEvent(*next->decoded.event);
        // A slot may have deleted the session while the event was applied; no member may be
        // touched then, not even to reset the flags.
        if (!self)
            return;
        wholeTexts_ = nullptr;
    }
    applyingEvents_ = false;
}

std::optional<QString> ChatSession::wholeText(const QJsonObject& event, QLatin1StringView key) const
{
    // Set only while applyPendingEvents applies an event, so at other times the value in the event
    // itself is returned.
    if (wholeTexts_)
        if (const auto found = wholeTexts_->constFind(key); found != wholeTexts_->constEnd())
            return *found;
    return json::text(event, key);
}

void ChatSession::applyEvent(const QJsonObject& event)
{
    const std::optional<QString> eventType = json::text(event, "type"_L1);
    emit eventReceived(event);
    if (eventType == u"sessionEnd") {
        Log::debug([] { return std::string("[ChatSession] sessionEnd received"); });
        transport_->setSessionEndedCleanly();
        // Set before the connection state changes, so that listeners to that signal already see
        // why the chat ended.
        boardEnded_ = true;
        setPendingOpen(std::nullopt);
        setChatConnected(false);
        // setChatConnected emits only on a change, so this makes sure boardEnded_ is announced
        // even when the chat was not marked connected.
        emit connectionStateChanged();
        return;
    }
    if (eventType == u"error") {
        handleBoardError(event);
        return;
    }
    // An event without a type is handled as a chat message.
    dispatchEvent(eventType.value_or(u"message"_s), event);
}

void ChatSession::handleBoardError(const QJsonObject& event)
{
    const QString body = json::text(event, "body"_L1).value_or(QString());
    Log::debug([&] { return "[ChatSession] error event: " + body.toStdString(); });
    if (pendingOpen_) {
        // The board answered the open with a refusal: it is not asked for again, now or after a reconnect.
        const QString refused = *pendingOpen_;
        // Both stored targets are brought to the prefixed form of pendingOpen_ before comparing; a
        // room may be stored as "lobby" or "#lobby". Without the reset, enterPacketMode could ask
        // for the refused target again on the next connection.
        if (dmOnConnect && u'@' + *dmOnConnect == refused)
            dmOnConnect.reset();
        if (joinRoomOnConnect
            && (joinRoomOnConnect->startsWith(u'#') ? *joinRoomOnConnect : u'#' + *joinRoomOnConnect)
                == refused)
            joinRoomOnConnect.reset();
        setPendingOpen(std::nullopt);
    }
    boardError_ = shownBody(body.trimmed());
    emit boardErrorChanged();
}

void ChatSession::clearBoardError()
{
    if (!boardError_)
        return;
    boardError_.reset();
    emit boardErrorChanged();
}

// MARK: ending

void ChatSession::disconnect()
{
    // Reconnecting stops and the callbacks go first, so nothing the transport does during the
    // close can start a new attempt. For the same reason no end is reported, and the connected
    // state is cleared by hand below.
    cancelReconnect();
    isClosedByUser_ = true;
    transport_->clearCallbacks();
    if (packetClient_)
        sendJson(QJsonObject { { u"type"_s, u"quit"_s } });
    else
        transport_->send(QByteArrayLiteral("/quit\r"));
    // The transport stays alive for the close even when the session is removed at once.
    std::shared_ptr<BoardTransport> transport = transport_;
    // The delay gives the quit request time to leave. The task is tied to no owner, unlike the
    // pending-open timer, so it still closes the connection after the session is gone.
    scheduler_->schedule(quitCloseDelay, nullptr, [transport] { transport->disconnect(); });
    setChatConnected(false);
}

// MARK: sending

void ChatSession::sendJson(const QJsonObject& object)
{
    // Requests made before the marker or after a reset are dropped, not queued; only their type is
    // logged, not their content.
    if (!packetClient_) {
        Log::debug([&] {
            return "[ChatSession] Dropped a request outside packet mode: "
                + json::text(object, "type"_L1).value_or(QString()).toStdString();
        });
        return;
    }
    std::optional<QByteArray> frame
        = PacketClient::encodeFrame(PacketClient::PacketType::json, json::compact(object));
    if (frame)
        transport_->send(*frame);
}

// MARK: published state

void ChatSession::setChatConnected(bool connected)
{
    if (isChatConnected_ == connected)
        return;
    isChatConnected_ = connected;
    // Emptied before the signal, so listeners that react to the loss no longer find files waiting
    // for an upload.
    if (!connected)
        dropUploadQueue();
    emit connectionStateChanged();
}

void ChatSession::setConnectionError(std::optional<QString> error)
{
    if (connectionError_ == error)
        return;
    connectionError_ = std::move(error);
    emit connectionStateChanged();
}

void ChatSession::setPendingOpen(std::optional<QString> target)
{
    // Setting the same target again emits nothing, so callers may clear it without checking first.
    if (pendingOpen_ == target)
        return;
    pendingOpen_ = std::move(target);
    emit pendingOpenChanged();
}

} // namespace tavren
