/*
 * Runs one Telnet connection over TCP or TLS, from connect through option negotiation to the
 * report that it failed or was lost. Socket handlers carry the generation of the connect that made
 * them, so that events of a replaced connection are ignored. readTurn takes a chunk per turn and
 * passes it to processIncoming, where the parser calls back into telnetCommand and the handlers
 * answer through send; after the packet marker the bytes reach the owner untouched. Too much
 * unsent output pauses reading until the board catches up or the stall limit closes the
 * connection.
 */
#include "connections/TelnetClient.h"

#include "TavrenANSI/KernelVersion.h"
#include "TavrenANSI/Log.h"
#include "TavrenANSI/Saturate.h"
#include "TavrenVersion.h"
#include "connections/CertificateTrust.h"
#include "connections/CommunityGuidelines.h"
#include "connections/PacketClient.h"
#include "platform/Scheduler.h"

#include <QMetaObject>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <charconv>

namespace tavren {

using namespace telnet;

namespace {

// A subnegotiation we send carries IAC only doubled, so that a data byte 255 cannot end it early.
void appendSubnegotiationData(QByteArray& out, QByteArrayView bytes)
{
    for (char c : bytes) {
        out.append(c);
        if (static_cast<std::uint8_t>(c) == IAC)
            out.append(c);
    }
}

// NEW-ENVIRON names and values: the bytes VAR, VALUE, ESC and USERVAR would start a new field, so they
// travel behind ESC; 255 is doubled as in every subnegotiation.
void appendEnvironText(QByteArray& out, QByteArrayView bytes)
{
    for (char c : bytes) {
        // One comparison covers all four codes, which RFC 1572 numbers 0 to 3 with USERVAR the
        // highest. The bytes 61 02 FF go out as 61 02 02 FF FF: the second 02 is the data byte,
        // the first its ESC.
        auto byte = static_cast<std::uint8_t>(c);
        if (byte <= USERVAR)
            out.append(char(ESC));
        out.append(c);
        if (byte == IAC)
            out.append(c);
    }
}

void appendEnvironVariable(QByteArray& out, std::uint8_t kind, QByteArrayView name, QByteArrayView value)
{
    // The kind byte and VALUE are written raw, because they are the separators that the escaping
    // keeps out of the name and the value.
    out.append(char(kind));
    appendEnvironText(out, name);
    out.append(char(VALUE));
    appendEnvironText(out, value);
}

QByteArray command(std::uint8_t verb, std::uint8_t option)
{
    const char bytes[] = { char(IAC), char(verb), char(option) };
    return QByteArray(bytes, 3);
}

std::string describeState(QAbstractSocket::SocketState state)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        return "unconnected";
    case QAbstractSocket::HostLookupState:
        return "host lookup";
    case QAbstractSocket::ConnectingState:
        return "connecting";
    case QAbstractSocket::ConnectedState:
        return "connected";
    case QAbstractSocket::BoundState:
        return "bound";
    case QAbstractSocket::ListeningState:
        return "listening";
    case QAbstractSocket::ClosingState:
        return "closing";
    }
    return "unknown";
}

} // namespace

TelnetClient::TelnetClient(QObject* parent)
    : QObject(parent)
    , scheduler_(&Scheduler::system())
    , turnScheduler_([](QObject* context, std::function<void()> work) {
        // Queued work runs after the current handler has returned, and Qt drops it if the context
        // object is destroyed first.
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
    })
    , guidelinesLookup_([] { return CommunityGuidelines::isAccepted(); })
{
}

TelnetClient::~TelnetClient()
{
    // The signals are cut before the abort, which can emit state changes at once and would
    // otherwise call into an object that is being destroyed. No loss is reported from here.
    if (socket_) {
        QObject::disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
}

void TelnetClient::setScheduler(Scheduler& scheduler)
{
    scheduler_ = &scheduler;
}

void TelnetClient::setTurnScheduler(TurnScheduler scheduler)
{
    turnScheduler_ = std::move(scheduler);
}

void TelnetClient::setCertificateTrust(CertificateTrust* trust)
{
    certificateTrust_ = trust;
}

CertificateTrust& TelnetClient::certificateTrust() const
{
    return certificateTrust_ ? *certificateTrust_ : CertificateTrust::shared();
}
void TelnetClient::setGuidelinesLookup(std::function<bool()> lookup)
{
    guidelinesLookup_ = std::move(lookup);
}

// MARK: connecting

void TelnetClient::connect(const QString& host, quint16 port, bool usesTLS, bool checkCertificate)
{
    // An open connection is closed first. The owner hears isConnectedChanged(false) but no loss,
    // since it asked for the change itself.
    disconnect();

    if (host_ != host) {
        host_ = host;
        emit hostChanged(host_);
    }
    if (port_ != port) {
        port_ = port;
        emit portChanged(port_);
    }
    (void)checkCertificate; // every TLS connection is checked, see the header
    usesTLS_ = usesTLS;
    tlsFailure_.reset();
    certificateRefusal_.reset();
    connectFailure_.reset();
    // A refusal belongs to the attempt that met it: a later failure (nothing listening) must not
    // show it again.
    if (usesTLS)
        certificateTrust().clearRefusal(host);
    // What belongs to a single connection is reset before the new socket exists. An option still
    // marked as on, for instance, would make the handlers take the new board's first request for
    // an acknowledgement and leave it unanswered.
    wasConnected_ = false;
    ready_ = false;
    sessionEndedCleanly = false;
    nawsEnabled_ = false;
    isBinaryMode = false;
    parser_.reset();
    markerMatched_ = 0;
    bytesQueued_ = 0;
    bytesWritten_ = 0;
    readTurnScheduled_ = false;
    endPending_ = false;
    readingPaused_ = false;
    localEnabled_.reset();
    remoteEnabled_.reset();
    // The lambdas below capture this value, which tells their events apart from those of an
    // earlier or later connection.
    const quint64 generation = ++generation_;

    Log::debug([&] {
        return "[TelnetClient] Connecting to " + host.toStdString() + ":" + std::to_string(port) + " ("
            + (usesTLS ? "TLS" : "TCP") + ")";
    });

    QAbstractSocket* socket = nullptr;
    if (usesTLS) {
        auto* ssl = new QSslSocket(this);
        // Qt's own verification is off: CertificateTrust judges the chain on encrypted(), before the
        // connection counts as ready and before any received byte is read.
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A QSslSocket emits connected() as soon as TCP is up, before the handshake, so readiness
        // hangs on encrypted() here.
        QObject::connect(
            ssl, &QSslSocket::encrypted, this, [this, generation] { socketEncrypted(generation); });
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        QObject::connect(
            socket, &QAbstractSocket::connected, this, [this, generation] { socketConnected(generation); });
    }
    socket_ = socket;
    // The limit is what gives a reading pause its effect: once the buffer is full Qt stops reading
    // from the system, and TCP then holds the board back while memory stays bounded.
    socket->setReadBufferSize(readBufferSize);
    QObject::connect(
        socket, &QIODevice::readyRead, this, [this, generation] { socketReadyRead(generation); });
    QObject::connect(
        socket, &QAbstractSocket::errorOccurred, this, [this, generation] { socketError(generation); });
    QObject::connect(
        socket, &QAbstractSocket::disconnected, this, [this, generation] { socketDisconnected(generation); });
    QObject::connect(socket, &QIODevice::bytesWritten, this,
        [this, generation](qint64 count) { socketBytesWritten(generation, count); });
    QObject::connect(
        socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState state) {
            Log::debug(
                [&] { return "[TelnetClient] " + host_.toStdString() + " state " + describeState(state); });
        });

    if (usesTLS)
        static_cast<QSslSocket*>(socket)->connectToHostEncrypted(host, port);
    else
        socket->connectToHost(host, port);
}

// Closes without calling onConnectionLost or onConnectionFailed. Methods that must report an
// ending decide so before they call this, and make the report themselves afterwards.
void TelnetClient::disconnect()
{
    if (socket_)
        dropSocket();
    setConnected(false);
}

void TelnetClient::closeAsLost(std::string_view reason)
{
    Log::debug([&] { return "[TelnetClient] closing: " + std::string(reason); });
    // Worked out before disconnect(), which clears socket_. A session that never came up, has
    // ended cleanly or has no socket any more gives no report, so a second call stays quiet. The
    // report is posted because the caller may be deep in its own work, as PacketClient is in the
    // middle of a drain.
    const bool report = wasConnected_ && !sessionEndedCleanly && socket_;
    disconnect();
    if (report)
        postConnectionLost();
}

void TelnetClient::dropSocket()
{
    // The member is cleared and the signals to this client are cut before the close, so neither
    // branch below can come back as an error or an end of stream. A socket that was ready lives on
    // by itself until its output is sent; any other is aborted. It stays a child of this client,
    // so deleting the client ends it sooner.
    QAbstractSocket* socket = socket_;
    socket_ = nullptr;
    const bool wasReady = ready_;
    ready_ = false;
    QObject::disconnect(socket, nullptr, this, nullptr);
    if (wasReady && socket->state() == QAbstractSocket::ConnectedState) {
        // Let what was already written go out before the close.
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Bounds the wait for a board that takes nothing. The socket is the timer's context, so
        // the timer goes with it if the close finishes earlier.
        QTimer::singleShot(std::chrono::seconds(5), socket, &QObject::deleteLater);
        socket->disconnectFromHost();
    } else {
        socket->abort();
        socket->deleteLater();
    }
    finishPendingWrites();
}

void TelnetClient::setConnected(bool connected)
{
    if (isConnected_ == connected)
        return;
    // The flag changes before the signal goes out, so a handler can already send on a new
    // connection. Handlers may also disconnect or connect again, which callers must expect when
    // this returns.
    isConnected_ = connected;
    emit isConnectedChanged(connected);
}

void TelnetClient::socketConnected(quint64 generation)
{
    if (isCurrent(generation))
        becomeReady();
}

void TelnetClient::socketEncrypted(quint64 generation)
{
    if (!isCurrent(generation))
        return;
    auto* ssl = static_cast<QSslSocket*>(socket_);
    // First use is allowed: this is the board's own host.
    if (!certificateTrust().verify(host_, port_, ssl->peerCertificateChain())) {
        // An empty string is stored when there is no text for the host, so that the optional still
        // marks this attempt as refused.
        certificateRefusal_ = certificateTrust().refusal(host_).value_or(QString());
        failBeforeReady("certificate refused");
        return;
    }
    becomeReady();
}

void TelnetClient::becomeReady()
{
    Log::debug(
        [&] { return "[TelnetClient] Connected to " + host_.toStdString() + ":" + std::to_string(port_); });
    ready_ = true;
    wasConnected_ = true;
    // Remembered because a handler of isConnectedChanged may close or replace the connection; the
    // timer and the first read below must then not start.
    const quint64 generation = generation_;
    setConnected(true);
    if (!isCurrent(generation))
        return;
    if (isMarkerMode())
        scheduler_->schedule(markerGiveUpDelay, this, [this, generation] { giveUpCheck(generation); });
    // Bytes that came in before the connection was ready were left in the socket, and readyRead is
    // not repeated for them, so they are fetched here.
    readTurn();
}

void TelnetClient::socketReadyRead(quint64 generation)
{
    // Before ready (a TLS chain not judged yet) the bytes wait in the socket; while a turn is scheduled,
    // that turn reads them.
    if (isCurrent(generation) && ready_ && !readTurnScheduled_ && !readingPaused_)
        readTurn();
}

// One chunk per turn of the event loop: the owner's parsing of a flood must leave room for timers,
// painting and input between chunks.
void TelnetClient::readTurn()
{
    if (!isCurrent(generation_) || !ready_)
        return;
    // Once the stream has ended the output limit no longer counts: the remaining bytes must be
    // read out, and a board that has closed will not drain the queue.
    if (!endPending_ && isOutputFull()) {
        pauseReading();
        return;
    }
    QPointer<TelnetClient> self(this);
    const quint64 generation = generation_;
    if (socket_->bytesAvailable() > 0) {
        QByteArray chunk = socket_->read(maxReadSize);
        Log::debug([&] {
            return "[TelnetClient] receive: " + std::to_string(chunk.size())
                + " bytes, isComplete=false, error=nil";
        });
        if (!chunk.isEmpty())
            processIncoming(chunk);
        // The data handler may have deleted this client, closed the connection or opened another,
        // so nothing of the old socket may be used before this check.
        if (!self || !isCurrent(generation))
            return;
    }
    // The output is tested again because answers written while the chunk was processed may have
    // filled it. The end of the stream is finished only when no byte is left to read.
    if (socket_->bytesAvailable() > 0) {
        if (!endPending_ && isOutputFull())
            pauseReading();
        else
            scheduleReadTurn();
    } else if (endPending_) {
        finishEndOfStream();
    }
}

void TelnetClient::scheduleReadTurn()
{
    // While this is set, readyRead starts no read of its own, which keeps to one chunk per turn. A
    // turn left over from an earlier connection returns before it clears the flag, since the flag
    // then belongs to the new connection. If reading was paused meanwhile, the turn does nothing
    // and resumeReadingIfDrained schedules the next.
    readTurnScheduled_ = true;
    const quint64 generation = generation_;
    turnScheduler_(this, [this, generation] {
        if (generation != generation_)
            return;
        readTurnScheduled_ = false;
        if (!readingPaused_)
            readTurn();
    });
}

qint64 TelnetClient::queuedOutputBytes() const
{
    return socket_ ? socket_->bytesToWrite() : 0;
}

bool TelnetClient::isOutputFull() const
{
    return queuedOutputBytes() > maxQueuedOutput_;
}

void TelnetClient::pauseReading()
{
    if (readingPaused_)
        return;
    readingPaused_ = true;
    Log::debug([&] {
        return "[TelnetClient] " + std::to_string(queuedOutputBytes())
            + " bytes wait to go out; not reading until the board takes them";
    });
    const quint64 generation = generation_;
    // The timer is not cancelled when reading resumes, so pauses are numbered. Without the number,
    // the timer of pause 1 could fire during a later pause 2 and close a connection that had been
    // making progress.
    const quint64 pause = ++pauseCount_;
    scheduler_->schedule(outputStallLimit, this, [this, generation, pause] {
        if (generation == generation_ && readingPaused_ && pause == pauseCount_)
            closeAsLost("the board took nothing we sent");
    });
}

void TelnetClient::resumeReadingIfDrained()
{
    // Reading resumes only at half the limit, so a queue that hovers around the limit does not
    // switch back and forth. With a limit of 1000 bytes a pause would begin at 1001 and end at
    // 500.
    if (!readingPaused_ || queuedOutputBytes() > maxQueuedOutput_ / 2)
        return;
    readingPaused_ = false;
    if (!readTurnScheduled_)
        scheduleReadTurn();
}

void TelnetClient::socketError(quint64 generation)
{
    if (!isCurrent(generation))
        return;
    // Both are copied first, because the closing paths below clear socket_. Before readiness the
    // cause is also stored, so that deliverRefusalNotice can tell the user why the attempt failed.
    const QAbstractSocket::SocketError error = socket_->error();
    const QString text = socket_->errorString();
    if (!ready_) {
        if (usesTLS_ && error == QAbstractSocket::SslHandshakeFailedError && isOldTlsFailure(text))
            tlsFailure_ = oldTlsText(host_);
        connectFailure_ = ConnectFailure::fromSocketError(error);
        failBeforeReady(text);
        return;
    }
    // The board closing its side is an ordinary end, and bytes may still wait in the socket. The
    // disconnected() signal that follows finds endPending_ set and changes nothing.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        endOfStream();
        return;
    }
    // A receive error ends the session as surely as an end of stream, and the owner must hear of it
    // so that its reconnect can run.
    Log::debug([&] { return "[TelnetClient] receive error: " + text.toStdString(); });
    const bool report = wasConnected_ && !sessionEndedCleanly;
    disconnect();
    if (report && onConnectionLost)
        onConnectionLost();
}

void TelnetClient::socketDisconnected(quint64 generation)
{
    if (!isCurrent(generation))
        return;
    if (ready_)
        endOfStream();
    else
        failBeforeReady("closed before ready");
}

void TelnetClient::endOfStream()
{
    // What arrived before the end is still delivered, a chunk per turn as always.
    if (endPending_)
        return;
    // This lifts the output limit in readTurn, and clearing the pause lets a held connection read
    // again. From here readTurn schedules itself until the socket is empty and then calls
    // finishEndOfStream, so no further readyRead is needed.
    endPending_ = true;
    readingPaused_ = false;
    if (!readTurnScheduled_)
        readTurn();
}

void TelnetClient::finishEndOfStream()
{
    Log::debug([&] {
        return std::string("[TelnetClient] receive: connection complete (wasUp=")
            + (wasConnected_ ? "true" : "false") + ", cleanEnd=" + (sessionEndedCleanly ? "true" : "false")
            + ")";
    });
    // After a clean end, isConnectedChanged is the only word the owner gets.
    const bool report = wasConnected_ && !sessionEndedCleanly;
    disconnect();
    if (report && onConnectionLost)
        onConnectionLost();
}

void TelnetClient::failBeforeReady(const QString& error)
{
    Log::debug([&] { return "[TelnetClient] Connection failed: " + error.toStdString(); });
    // The notice goes out first, while the stored failure still describes this attempt. Its
    // handler may delete the client or connect again; the old failure is then not reported against
    // the new attempt.
    QPointer<TelnetClient> self(this);
    const quint64 generation = generation_;
    deliverRefusalNotice();
    if (!self || generation != generation_)
        return;
    const bool lost = wasConnected_ && !sessionEndedCleanly;
    disconnect();
    if (lost) {
        if (onConnectionLost)
            onConnectionLost();
    } else if (onConnectionFailed) {
        onConnectionFailed();
    }
}

void TelnetClient::deliverRefusalNotice()
{
    if (wasConnected_ || (!onDataReceived && !onNotice))
        return;
    // The most specific reason wins: an old TLS version, then a refused certificate, then the
    // socket's own failure. With none of them known there is no notice, and only the failure
    // callback follows.
    std::optional<QString> message;
    if (usesTLS_)
        message = tlsFailure_ ? tlsFailure_ : certificateTrust().refusal(host_);
    // A board that is down or not there at all: the window says which, not only "Disconnected".
    if (!message && connectFailure_)
        message = ConnectFailure::text(*connectFailure_, host_, port_);
    if (!message)
        return;
    // Bright red text between line breaks, in a form a terminal can show like board output. It
    // goes to onNotice when that is set and to onDataReceived otherwise, so it appears once.
    QByteArray notice("\r\n\x1b[91m");
    notice.append(message->toUtf8());
    notice.append("\x1b[0m\r\n");
    if (onNotice)
        onNotice(notice);
    else if (onDataReceived)
        onDataReceived(notice);
}

void TelnetClient::postConnectionLost()
{
    // A connect() made before the posted call runs raises generation_, and the loss of the old
    // connection is then not reported against the new one.
    const quint64 generation = generation_;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == generation_ && onConnectionLost)
                onConnectionLost();
        },
        Qt::QueuedConnection);
}

void TelnetClient::giveUpCheck(quint64 generation)
{
    // The timer keeps running when the marker arrives or the connection ends, so an outdated one
    // is recognised here and ignored.
    if (generation != generation_ || !isConnected_ || isBinaryMode)
        return;
    Log::debug([] { return std::string("[TelnetClient] no TVP magic after 20.0s — giving up"); });
    disconnect();
    if (onConnectionLost)
        onConnectionLost();
}

// MARK: receiving

void TelnetClient::processIncoming(const QByteArray& chunk)
{
    if (isBinaryMode) {
        parser_.reset();
        deliver(chunk);
        return;
    }
    QByteArrayView bytes(chunk);
    // The raw bytes are scanned before the parser sees them. In a chunk of ten bytes with the
    // marker at positions 3 to 6 the end is 7: the first seven bytes pass through the parser, the
    // last three are appended unchanged, and both parts reach the owner in one delivery.
    const std::optional<qsizetype> markerEnd = isMarkerMode() ? scanForMarker(bytes) : std::nullopt;
    QByteArrayView telnetPart = markerEnd ? bytes.first(*markerEnd) : bytes;

    QByteArray output;
    output.reserve(bytes.size());
    // Commands are answered through telnetCommand during this call, so the answers are written
    // before the owner receives the text of the chunk.
    parser_.feed(telnetPart, output, *this);
    if (markerEnd) {
        // From the marker on the stream is packets: no Telnet processing, even of bytes 255.
        isBinaryMode = true;
        markerMatched_ = 0;
        parser_.reset();
        output.append(bytes.sliced(*markerEnd));
    }
    if (!output.isEmpty())
        deliver(output);
}

std::optional<qsizetype> TelnetClient::scanForMarker(QByteArrayView bytes)
{
    // The marker has no proper prefix that is also its suffix, so a mismatch restarts the match at the
    // current byte.  The state carries over between chunks, which finds a marker split anywhere.
    const QByteArrayView marker = PacketClient::magic();
    // In T V T V P 01 the count runs 1, 2, 1, 2, 3, 4: the second T does not continue T V but
    // begins a new match, and the result is 6, one past the marker.
    int matched = markerMatched_;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == marker[matched]) {
            if (++matched == marker.size()) {
                markerMatched_ = 0;
                return i + 1;
            }
        } else {
            matched = c == marker[0] ? 1 : 0;
        }
    }
    markerMatched_ = matched;
    return std::nullopt;
}

void TelnetClient::deliver(const QByteArray& bytes)
{
    if (onDataReceived)
        onDataReceived(bytes);
}

void TelnetClient::telnetCommand(const TelnetCommand& command)
{
    switch (command.kind) {
    case TelnetCommand::Kind::Will:
        handleWill(command.option);
        break;
    case TelnetCommand::Kind::Wont:
        handleWont(command.option);
        break;
    case TelnetCommand::Kind::Do:
        handleDo(command.option);
        break;
    case TelnetCommand::Kind::Dont:
        handleDont(command.option);
        break;
    case TelnetCommand::Kind::Subnegotiation:
        handleSubnegotiation(command.option, command.payload);
        break;
    }
}

bool TelnetClient::acceptsRemote(std::uint8_t option) const
{
    // These options the board may switch on at its own end; any other offer is refused.
    return option == BINARY || option == ECHO || option == SGA;
}

// The client never starts a negotiation, so each request here is either a change (answered) or the
// board acknowledging the state it already has (not answered).  A refusal leaves the option off and is
// repeated for each request, as RFC 1143 says.
void TelnetClient::handleWill(std::uint8_t option)
{
    // The first WILL ECHO is answered with DO ECHO and recorded; a repeat finds the bit set and
    // gets no answer, which keeps the two sides from acknowledging each other without end.
    if (remoteEnabled_[option])
        return;
    if (acceptsRemote(option)) {
        remoteEnabled_[option] = true;
        send(command(DO, option));
    } else {
        send(command(DONT, option));
    }
}

void TelnetClient::handleWont(std::uint8_t option)
{
    // A board that turns an option off is acknowledged once.
    if (!remoteEnabled_[option])
        return;
    remoteEnabled_[option] = false;
    send(command(DONT, option));
}

void TelnetClient::handleDont(std::uint8_t option)
{
    // A DONT for an option that is off asks for the state already in force and needs no answer.
    if (!localEnabled_[option])
        return;
    localEnabled_[option] = false;
    if (option == NAWS)
        nawsEnabled_ = false;
    send(command(WONT, option));
}

void TelnetClient::handleDo(std::uint8_t option)
{
    // This stands before the test for an option already on, so a repeated request is announced as
    // well.
    if (option == NEW_ENVIRON) {
        // Posted, so that it runs after this chunk is processed and the answer below has gone out.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (onTavrenDetected)
                    onTavrenDetected();
            },
            Qt::QueuedConnection);
    }
    if (localEnabled_[option])
        return;
    switch (option) {
    case BINARY:
    case TTYPE:
        localEnabled_[option] = true;
        send(command(WILL, option));
        return;
    case NAWS:
        localEnabled_[option] = true;
        nawsEnabled_ = true;
        send(command(WILL, NAWS));
        // The size follows the agreement at once, so the board need not wait for the next resize
        // to learn it.
        sendWindowSize(terminalWidth, terminalHeight);
        return;
    case NEW_ENVIRON: {
        // The option is agreed to only when there is a login or an accepted guideline to tell.
        // After a refusal the bit stays off, so a later request is judged afresh, for instance
        // once a login has been set.
        const bool agree = hasLogin() || guidelinesAccepted();
        localEnabled_[option] = agree;
        send(command(agree ? WILL : WONT, NEW_ENVIRON));
        return;
    }
    default:
        send(command(WONT, option));
        return;
    }
}

void TelnetClient::handleSubnegotiation(std::uint8_t option, QByteArrayView payload)
{
    // Only the first byte counts. Variable names that a NEW-ENVIRON request may list after SEND do
    // not change the answer.
    if (payload.isEmpty() || static_cast<std::uint8_t>(payload[0]) != SEND)
        return;
    if (option == TTYPE)
        sendTerminalType();
    else if (option == NEW_ENVIRON)
        sendNewEnvironCredentials();
}

bool TelnetClient::guidelinesAccepted() const
{
    return guidelinesLookup_ && guidelinesLookup_();
}

// MARK: answers

QString TelnetClient::terminalTypeName() const
{
    // The first match wins, so a game launch outranks the flags below when several are set.
    if (gameLaunch)
        return "TAVREN-GAME/" + *gameLaunch;
    if (isChatOnly)
        return "TAVREN-CHAT";
    if (isMailOnly)
        return "TAVREN-MAIL";
    if (isForumsOnly)
        return "TAVREN-FORUMS";
    if (isClubOnly)
        return "TAVREN-CLUB";
    if (isRegisterOnly)
        return "TAVREN-REGISTER";
    if (isStatusOnly)
        return "TAVREN-STATUS";
    return "TAVREN-TERMINAL";
}

QByteArray TelnetClient::terminalTypeAnswer() const
{
    QByteArray out;
    // The framing commands are appended raw, and only the name goes through the doubling; doubled
    // framing would no longer be read as a command.
    out.append(char(IAC)).append(char(SB)).append(char(TTYPE)).append(char(IS));
    appendSubnegotiationData(out, terminalTypeName().toUtf8());
    out.append(char(IAC)).append(char(SE));
    return out;
}

QByteArray TelnetClient::newEnvironAnswer() const
{
    QByteArray out;
    out.append(char(IAC)).append(char(SB)).append(char(NEW_ENVIRON)).append(char(IS));
    // hasLogin() has to mean that both the name and the password are set, since both are
    // dereferenced here. USER is one of the standard's well-known variables and goes as VAR; the
    // others are sent as USERVAR.
    if (hasLogin()) {
        appendEnvironVariable(out, VAR, "USER", autoLoginUsername->toUtf8());
        appendEnvironVariable(out, USERVAR, "PASSWORD", autoLoginPassword->toUtf8());
    }
    if (guidelinesAccepted())
        appendEnvironVariable(out, USERVAR, "TAVREN_GUIDELINES", "1");
    appendEnvironVariable(out, USERVAR, "TAVREN_CLIENT", clientDescription().toUtf8());
    out.append(char(IAC)).append(char(SE));
    return out;
}

void TelnetClient::sendTerminalType()
{
    Log::debug([&] { return "[TelnetClient] Sending TTYPE IS " + terminalTypeName().toStdString(); });
    send(terminalTypeAnswer());
}

void TelnetClient::sendNewEnvironCredentials()
{
    // The log line names the user and leaves the password out.
    if (hasLogin())
        Log::debug([&] {
            return "[TelnetClient] Sending NEW-ENVIRON credentials for user: "
                + autoLoginUsername->toStdString();
        });
    send(newEnvironAnswer());
}

QByteArray TelnetClient::windowSizeFrame(int width, int height)
{
    // The fields are 16 bits; the view never produces more, so a larger value is clamped.
    const int w = saturateCast<std::uint16_t>(width);
    const int h = saturateCast<std::uint16_t>(height);
    // High byte first. A window of 255 by 25 gives 00 FF 00 19, which the doubling turns into 00
    // FF FF 00 19.
    const char size[] = { char(w >> 8), char(w & 0xFF), char(h >> 8), char(h & 0xFF) };
    QByteArray out;
    out.append(char(IAC)).append(char(SB)).append(char(NAWS));
    appendSubnegotiationData(out, QByteArrayView(size, 4));
    out.append(char(IAC)).append(char(SE));
    return out;
}

void TelnetClient::sendWindowSize(int width, int height)
{
    send(windowSizeFrame(width, height));
}

QString TelnetClient::clientDescription(std::string_view build, std::string_view kernelRelease)
{
    // Build 120 on kernel 6.8.3 gives "120 PC Linux 6.8.3"; a patch level of 0 is left off, giving
    // "120 PC Linux 6.8".
    const KernelVersion version = KernelVersion::parse(kernelRelease);
    std::string text(build.empty() ? "?" : build);
    text.append(" PC Linux ").append(std::to_string(version.major)).append(".");
    text.append(std::to_string(version.minor));
    if (version.patch >= 1)
        text.append(".").append(std::to_string(version.patch));
    return QString::fromStdString(text);
}

const QString& TelnetClient::clientDescription()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QString description
        = clientDescription(TAVREN_BUILD_STRING, KernelVersion::currentRelease());
    return description;
}

QString TelnetClient::oldTlsText(const QString& host)
{
    return host
        + QStringLiteral(
            " offers only an old version of TLS (1.0 or 1.1), which Tavren Terminal does not accept "
            "because it is no longer safe.");
}

bool TelnetClient::isOldTlsFailure(const QString& error)
{
    // OpenSSL's reasons when the versions do not meet: the board answers our hello with a protocol-version
    // alert, or it picks a version below our minimum.
    return error.contains(QLatin1String("alert protocol version"), Qt::CaseInsensitive)
        || error.contains(QLatin1String("unsupported protocol"), Qt::CaseInsensitive);
}

// MARK: sending

void TelnetClient::send(const QByteArray& bytes)
{
    if (socket_ && isConnected_) {
        // A write only queues the bytes. Those accepted are added to bytesQueued_ here too,
        // because the offsets that sendAndWait waits for must include what plain sends put ahead
        // of them.
        if (socket_->write(bytes) < 0)
            Log::debug([&] { return "[TelnetClient] send error: " + socket_->errorString().toStdString(); });
        else
            bytesQueued_ += static_cast<quint64>(bytes.size());
        return;
    }
    Log::debug([&] {
        return "[TelnetClient] send DROPPED " + std::to_string(bytes.size())
            + " bytes — connected=" + (isConnected_ ? "true" : "false");
    });
}

void TelnetClient::sendAndWait(const QByteArray& bytes, std::function<void()> done)
{
    // A given callback also runs when nothing can be sent, in that case from inside this call, so
    // a caller does not wait forever and cannot take it as proof of sending.
    if (!(socket_ && isConnected_)) {
        Log::debug([&] {
            return "[TelnetClient] sendAndWait DROPPED " + std::to_string(bytes.size())
                + " bytes — connected=" + (isConnected_ ? "true" : "false");
        });
        if (done)
            done();
        return;
    }
    if (socket_->write(bytes) < 0) {
        Log::debug([&] { return "[TelnetClient] send error: " + socket_->errorString().toStdString(); });
        if (done)
            done();
        return;
    }
    bytesQueued_ += static_cast<quint64>(bytes.size());
    // The callback waits for a position in the stream: with 100 bytes queued so far on this
    // connection, a write of 50 is finished when bytesWritten_ reaches 150.
    if (done)
        pendingWrites_.push_back({ bytesQueued_, std::move(done) });
}

void TelnetClient::socketBytesWritten(quint64 generation, qint64 count)
{
    if (!isCurrent(generation))
        return;
    bytesWritten_ += static_cast<quint64>(count);
    QPointer<TelnetClient> self(this);
    while (self && !pendingWrites_.empty() && pendingWrites_.front().endOffset <= bytesWritten_) {
        // Taken off the queue before it runs, because the callback may send more or disconnect,
        // and both change pendingWrites_. It may also delete the client, which the guard in the
        // loop condition notices.
        std::function<void()> done = std::move(pendingWrites_.front().done);
        pendingWrites_.pop_front();
        done();
    }
    if (self && isCurrent(generation))
        resumeReadingIfDrained();
}

void TelnetClient::finishPendingWrites()
{
    // Waiters of a closed connection are released, but never from inside disconnect().
    for (PendingWrite& pending : pendingWrites_)
        QMetaObject::invokeMethod(this, std::move(pending.done), Qt::QueuedConnection);
    pendingWrites_.clear();
}

QByteArray TelnetClient::escapeIAC(const QByteArray& data)
{
    // Data without a byte 255 is returned as it is. Otherwise each 255 adds one byte, so 01 FF 02
    // becomes 01 FF FF 02, and the reserve counts them beforehand.
    if (!data.contains(char(IAC)))
        return data;
    QByteArray out;
    out.reserve(data.size() + data.count(char(IAC)));
    appendSubnegotiationData(out, data);
    return out;
}

} // namespace tavren
