/*
 * Runs a forums login over a board transport and holds the state that the login brings in.
 * `connect` hands its callbacks to the lifecycle and opens the connection; incoming bytes are
 * scanned for the marker, after which a packet client frames them and passes each packet to
 * `handlePacket`. A loss or failed attempt leads to `scheduleReconnect`, which calls `connect`
 * again after a wait. `isForumsConnected_` rises only after the marker, so an open transport alone
 * does not count as connected. The setters at the end emit only when a value really changes.
 */
#include "forums/ForumsSession.h"

#include "TavrenANSI/Log.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// `lifecycle_` is built from `transport_` and `scheduler_`, so those two must stay declared before
// it in the class.
ForumsSession::ForumsSession(
    Favorite favorite, QString username, QString password, Services services, QObject* parent)
    : AppForumsSession(std::move(favorite), parent)
    , username_(std::move(username))
    , password_(std::move(password))
    , transport_(BoardSessionLifecycle::transportOr(std::move(services.transport)))
    , scheduler_(services.scheduler ? services.scheduler : &Scheduler::system())
    , lifecycle_("[ForumsSession]", transport_, scheduler_)
{
}

ForumsSession::~ForumsSession()
{
    // Blocked first, so that nothing done during the teardown can signal a listener from a
    // half-destroyed session.
    blockSignals(true);
    // The transport may outlive the session for a pending close; it must not call back into it.
    transport_->clearCallbacks();
    dropPacketClient();
}

bool ForumsSession::isConnected() const
{
    return transport_->isConnected();
}

bool ForumsSession::isConnecting() const
{
    // Without `hasStarted_`, a session that was never connected would count as connecting, since
    // it has no error either.
    return hasStarted_ && !lifecycle_.isIntentionallyDisconnected() && !hasGivenUp() && !connectionError_
        && !lifecycle_.certificateRefusal();
}

// MARK: connecting

void ForumsSession::connect()
{
    hasStarted_ = true;
    lifecycle_.beginConnect();
    // `handlePreMagicData` takes an existing client as proof that the marker was seen, so one left
    // from the last connection would swallow the new login text.
    dropPacketClient();
    // A refusal or an end of the schedule holds until the user tries again, which is this call.
    setConnectionError(std::nullopt);
    const bool prepared = lifecycle_.prepareConnection(favorite(), BoardTransport::FrontEnd::Forums,
        username_, password_, this,
        { [this](const QByteArray& bytes) { handlePreMagicData(bytes); }, [this] { connectionLost(); },
            [this] { connectionFailed(); }, [this] { emit connectionStateChanged(); },
            [this] { connect(); } });
    if (!prepared) {
        setConnectionError(BoardSessionLifecycle::invalidPortText(favorite().name));
        return;
    }
    emit connectionStateChanged();
    lifecycle_.openConnection(favorite());
}

void ForumsSession::connectionLost()
{
    isForumsConnected_ = false;
    // The answer to a post can no longer come.
    setPosting(false);
    emit connectionStateChanged();
    if (!lifecycle_.isIntentionallyDisconnected())
        scheduleReconnect();
}

void ForumsSession::connectionFailed()
{
    if (!lifecycle_.isIntentionallyDisconnected())
        scheduleReconnect();
}

// MARK: before the marker

void ForumsSession::handlePreMagicData(const QByteArray& chunk)
{
    if (packetClient_) {
        feedPacketClient(chunk);
        return;
    }
    // Any outcome other than these two does nothing, and the next chunk is scanned in turn.
    const PreMarkerScanner::Outcome outcome = lifecycle_.scanBeforeMarker(chunk);
    if (outcome.kind == PreMarkerScanner::Outcome::Kind::Refused)
        refuseLogin();
    else if (outcome.kind == PreMarkerScanner::Outcome::Kind::Marker)
        enterPacketMode(outcome.rest);
}

void ForumsSession::refuseLogin()
{
    // The sentence stays until the user connects again.
    setConnectionError(QString::fromLatin1(loginFailedText));
    // A close of our own is reported to nobody, so no reconnect follows.
    transport_->disconnect();
    emit connectionStateChanged();
}

void ForumsSession::enterPacketMode(const QByteArray& rest)
{
    transport_->setBinaryMode(true);
    packetClient_ = std::make_unique<PacketClient>(nullptr);
    // The client is deleted late and the transport may be kept by others, so both can outlive the
    // session. The QPointer turns null with it, and a late callback then does nothing.
    QPointer<ForumsSession> self(this);
    packetClient_->onPacket = [self](PacketClient::PacketType type, const QByteArray& payload) {
        if (self)
            self->handlePacket(type, payload);
    };
    transport_->onDataReceived = [self](const QByteArray& bytes) {
        if (self)
            self->feedPacketClient(bytes);
    };
    // Packets that came with the marker belong to the state the refresh below starts from.
    if (!rest.isEmpty())
        feedPacketClient(rest);
    if (!packetClient_)
        return; // a packet of that chunk ended the connection
    // Raised before the signals below, so that a slot reading `isForumsConnected` already sees the
    // new state.
    isForumsConnected_ = true;
    lifecycle_.reachedPacketMode();
    setConnectionError(std::nullopt);
    emit connectionStateChanged();
    Log::debug([] { return std::string("[ForumsSession] TVP packet mode activated"); });
    // The window may have opened before the login ended; the tree must come either way, and with it a
    // thread the user asked for by link.
    requestTree();
    refresh();
}

void ForumsSession::feedPacketClient(QByteArrayView bytes)
{
    if (!packetClient_)
        return;
    // A packet handled inside `receive` may drop or replace the client. The comparison asks the
    // framer for its state only if it is still the current one; a dropped one lives until the
    // event loop deletes it, so the call itself can finish.
    PacketClient* framer = packetClient_.get();
    framer->receive(bytes);
    if (packetClient_.get() == framer && framer->isBroken()) {
        Log::debug(
            [] { return std::string("[ForumsSession] The packet stream broke, treating it as a loss"); });
        dropPacketClient();
        transport_->closeAsLost("the packet stream broke");
    }
}

void ForumsSession::dropPacketClient()
{
    if (!packetClient_)
        return;
    // It may be draining right now: it stops delivering and goes later.
    packetClient_->onPacket = nullptr;
    // The member is empty at once, so `isInPacketMode` is false from here on although the object
    // still exists.
    packetClient_.release()->deleteLater();
}

// MARK: reconnecting

void ForumsSession::scheduleReconnect()
{
    // A connection may have been made by hand during the wait, so the flag is asked again when the
    // wait ends. If no attempt is waiting, the error text takes its place.
    const bool waiting = lifecycle_.scheduleReconnect(this, [this] {
        if (!isForumsConnected_)
            connect();
    });
    if (!waiting && !isForumsConnected_)
        setConnectionError(BoardSessionLifecycle::unreachableText(favorite().name));
    emit connectionStateChanged();
}

// MARK: ending

void ForumsSession::disconnect()
{
    // Comes before any closing, because `connectionLost` asks the lifecycle whether the end was
    // intended before it schedules a retry.
    lifecycle_.endByUser();
    setPosting(false);
    // A logoff can be sent only in packet mode, and the delayed close gives it time to go out.
    // Before the marker there is nothing to say, so the transport closes at once.
    if (packetClient_) {
        sendJson(QJsonObject { { u"type"_s, u"logoff"_s } });
        lifecycle_.closeAfterDelay();
    } else {
        transport_->disconnect();
    }
    isForumsConnected_ = false;
    emit connectionStateChanged();
}

void ForumsSession::open(const QString& forum, const QString& thread)
{
    autoSelectsFirstForum_ = false;
    if (isForumsConnected_) {
        selectForum(forum);
        openThread(thread);
        return;
    }
    // Only one request is kept: a second call before the connection replaces the first.
    openOnConnect_ = std::pair(forum, thread);
}

// MARK: state

void ForumsSession::setConnectionError(std::optional<QString> error)
{
    if (connectionError_ == error)
        return;
    connectionError_ = std::move(error);
    emit connectionStateChanged();
}

std::optional<ForumNode> ForumsSession::selectedForum() const
{
    if (!selectedForumId_)
        return std::nullopt;
    for (const ForumConferenceNode& conference : conferences_)
        for (const ForumNode& forum : conference.forums)
            if (forum.id == *selectedForumId_)
                return forum;
    return std::nullopt;
}

void ForumsSession::clearLastError()
{
    if (!lastError_)
        return;
    lastError_.reset();
    emit lastErrorChanged();
}

void ForumsSession::closeThread()
{
    // The id goes first, so a slot on `threadMessagesChanged` finds no open thread, while one on
    // `openThreadChanged` still sees the old messages.
    setOpenThreadRootId(std::nullopt);
    setThreadMessages({});
}

void ForumsSession::endSearch()
{
    // Noted before both values are cleared, so that one signal covers them and a call without a
    // search emits none.
    const bool changed = searchResults_ || !lastSearchQuery_.isEmpty();
    searchResults_.reset();
    lastSearchQuery_.clear();
    if (changed)
        emit searchChanged();
}

void ForumsSession::setLoadingThreads(bool loading)
{
    if (isLoadingThreads_ == loading)
        return;
    isLoadingThreads_ = loading;
    emit isLoadingThreadsChanged();
}

void ForumsSession::setPosting(bool posting)
{
    if (isPosting_ == posting)
        return;
    isPosting_ = posting;
    emit isPostingChanged();
}

void ForumsSession::setTotalThreads(qint64 total)
{
    if (totalThreads_ == total)
        return;
    totalThreads_ = total;
    emit totalThreadsChanged();
}

void ForumsSession::setThreadMessages(QList<ForumMessage> messages)
{
    if (threadMessages_ == messages)
        return;
    threadMessages_ = std::move(messages);
    emit threadMessagesChanged();
}

void ForumsSession::setOpenThreadRootId(std::optional<QString> id)
{
    if (openThreadRootId_ == id)
        return;
    openThreadRootId_ = std::move(id);
    emit openThreadChanged();
}

void ForumsSession::setSearchResults(std::optional<QList<ForumMessage>> results)
{
    // No value means no search, while an empty list is a search without matches; the two compare
    // as different, so going from one to the other emits.
    if (searchResults_ == results)
        return;
    searchResults_ = std::move(results);
    emit searchChanged();
}

} // namespace tavren
