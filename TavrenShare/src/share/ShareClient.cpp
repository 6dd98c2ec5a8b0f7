/*
 * Carries one request to a board over a TCP or TLS socket and reports one outcome. run() prepares
 * the exchange and the deadline and opens the socket; once the connection is ready, queued read
 * turns pass chunks to the exchange, whose output is written back to the socket. Success, failure
 * and the deadline all end in finish(), which drops the socket and queues the completion. The
 * finished_ flag makes signals that arrive after that harmless, so handlers check it before they
 * touch the socket.
 */
#include "share/ShareClient.h"

#include "connections/CertificateTrust.h"

#include "TavrenANSI/Log.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

namespace tavren {

ShareClient::ShareClient(ShareBoard board, QObject* parent)
    : QObject(parent)
    , board_(std::move(board))
{
}

// Disconnects before abort(), which can emit signals that would call into an object being
// destroyed. A completion still queued at this point is dropped with the client and not called.
ShareClient::~ShareClient()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        delete socket_;
    }
}

void ShareClient::setScheduler(Scheduler* scheduler)
{
    scheduler_ = scheduler ? scheduler : &Scheduler::system();
}

void ShareClient::setCertificateTrust(CertificateTrust* trust)
{
    trust_ = trust;
}

// trust_ is a QPointer, so it turns null when the store it names is destroyed, and the shared
// store is used from then on.
CertificateTrust& ShareClient::trust() const
{
    return trust_ ? *trust_ : CertificateTrust::shared();
}

void ShareClient::run(const QString& password, const QJsonObject& request, Completion completion)
{
    completion_ = std::move(completion);
    exchange_.emplace(ShareExchange::requestLine(request, board_.username, password));
    // Only a refusal of this exchange may explain its failure.
    trust().clearRefusal(board_.host);
    deadlineTask_ = scheduler_->schedule(deadline, this, [this] { timedOut(); });
    if (!isConnectablePort(board_.port)) {
        // Never clamped into range: that would send the password to another port.
        QMetaObject::invokeMethod(
            this, [this] { finish(ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable))); },
            Qt::QueuedConnection);
        return;
    }
    connectSocket();
}

void ShareClient::connectSocket()
{
    // run() has checked the range, so the cast keeps the value; unchecked, 65559 would wrap round
    // to 23.
    const auto port = static_cast<quint16>(board_.port);
    if (board_.usesTLS) {
        auto* socket = new QSslSocket(this);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone); // CertificateTrust judges on encrypted()
        // Bounds Qt's buffer to 2 * 4 * 65536 = 524288 bytes, two full read turns.
        socket->setReadBufferSize(readBufferSize);
        socket_ = socket;
        // Readiness waits for encrypted(), not connected(), so the certificate is judged before
        // the exchange handles any data and the password can go out.
        connect(socket, &QSslSocket::encrypted, this, &ShareClient::socketEncrypted);
        connect(socket, &QSslSocket::readyRead, this, &ShareClient::scheduleReadTurn);
        connect(socket, &QAbstractSocket::errorOccurred, this, &ShareClient::socketError);
        connect(socket, &QAbstractSocket::disconnected, this, &ShareClient::socketDisconnected);
        socket->connectToHostEncrypted(board_.host, port);
        return;
    }
    auto* socket = new QTcpSocket(this);
    socket->setReadBufferSize(readBufferSize);
    socket_ = socket;
    connect(socket, &QTcpSocket::connected, this, &ShareClient::socketConnected);
    connect(socket, &QTcpSocket::readyRead, this, &ShareClient::scheduleReadTurn);
    connect(socket, &QAbstractSocket::errorOccurred, this, &ShareClient::socketError);
    connect(socket, &QAbstractSocket::disconnected, this, &ShareClient::socketDisconnected);
    socket->connectToHost(board_.host, port);
}

void ShareClient::socketConnected()
{
    becomeReady();
}

void ShareClient::socketEncrypted()
{
    auto* socket = qobject_cast<QSslSocket*>(socket_);
    if (!socket || finished_)
        return;
    const CertificateTrust::VerifyBlock verify
        = trust().verifyBlock(board_.host, static_cast<quint16>(board_.port));
    if (!verify(socket->peerCertificateChain())) {
        finish(ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable)));
        return;
    }
    becomeReady();
}

// readyRead signals that came before this were ignored by scheduleReadTurn(). Bytes already
// buffered may bring no further signal, so a turn is scheduled here.
void ShareClient::becomeReady()
{
    if (finished_)
        return;
    ready_ = true;
    scheduleReadTurn();
}

void ShareClient::socketError()
{
    if (finished_ || !socket_)
        return;
    if (!ready_) {
        finish(ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable)));
        return;
    }
    // A reset or a read error of a connection that was up ends the stream as a close does, after what
    // came before it has been read.
    socketDisconnected();
}

// No later turn will come, so everything buffered is read here without the per-turn limit; the
// reply may be in it. handle() can finish the exchange and clear socket_, which is why finished_
// is tested first on each pass.
void ShareClient::socketDisconnected()
{
    if (finished_ || !socket_)
        return;
    if (!ready_) {
        finish(ShareOutcome::of(ShareFailure::of(ShareFailure::Kind::unreachable)));
        return;
    }
    while (!finished_ && socket_->bytesAvailable() > 0)
        handle(socket_->read(readSize));
    if (!finished_)
        finish(exchange_->endOfStream());
}

// Keeps at most one turn queued, however many readyRead signals arrive.
void ShareClient::scheduleReadTurn()
{
    if (!ready_ || readTurnScheduled_ || finished_)
        return;
    readTurnScheduled_ = true;
    QMetaObject::invokeMethod(this, &ShareClient::readTurn, Qt::QueuedConnection);
}

// Takes at most 4 * 65536 = 262144 bytes and then returns to the event loop, so a fast board can't
// hold up the deadline or other events.
void ShareClient::readTurn()
{
    readTurnScheduled_ = false;
    for (int read = 0; read < readsPerTurn && !finished_ && socket_ && socket_->bytesAvailable() > 0; ++read)
        handle(socket_->read(readSize));
    // readyRead announces only new data, so what is left in the buffer needs a turn of its own.
    if (!finished_ && socket_ && socket_->bytesAvailable() > 0)
        scheduleReadTurn();
}

void ShareClient::handle(const QByteArray& chunk)
{
    ShareExchange::Step step = exchange_->feed(chunk);
    if (!step.output.isEmpty() && socket_)
        socket_->write(step.output);
    if (step.outcome) {
        finish(std::move(*step.outcome));
        return;
    }
    if (socket_ && socket_->bytesToWrite() > maxQueuedOutput)
        finish(exchange_->endOfStream());
}

void ShareClient::timedOut()
{
    if (finished_)
        return;
    Log::debug([&] { return "[ShareClient] no answer from " + board_.host.toStdString() + " in time"; });
    finish(exchange_->endOfStream());
}

// Only the first call counts. The socket is disconnected before abort() so that its signals don't
// come back here, and deleted later because this may be running inside one of those signals.
void ShareClient::finish(ShareOutcome outcome)
{
    if (finished_)
        return;
    finished_ = true;
    deadlineTask_.cancel();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // A refused certificate explains the failure better than "Couldn't reach the board.".
    if (outcome.failure) {
        // run() cleared older refusals for this host, so one found here was recorded since the
        // exchange began.
        if (std::optional<QString> refusal = trust().refusal(board_.host))
            outcome.failure = ShareFailure::of(ShareFailure::Kind::certificate, *refusal);
    }
    // Queued so that the caller's code never runs inside run() or a socket signal. The completion
    // is moved into a local first, which keeps it alive if the callback deletes the client.
    QMetaObject::invokeMethod(
        this,
        [this, outcome = std::move(outcome)] {
            if (Completion completion = std::exchange(completion_, nullptr))
                completion(outcome);
        },
        Qt::QueuedConnection);
}

} // namespace tavren
