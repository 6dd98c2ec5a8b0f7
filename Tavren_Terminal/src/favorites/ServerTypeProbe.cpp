/*
 * Runs one probe object through a first connection, an optional confirmation and a single report.
 * check() creates it, start() opens the socket under an overall timer, and readAvailable() passes
 * each chunk to refuseOptions() and, until the request is seen, to the matcher. A match starts the
 * settling phase, which text from the board or a timer ends by calling confirm(). The outcome goes
 * through finish(), which also disposes of the object.
 */
#include "favorites/ServerTypeProbe.h"

#include "connections/TavrenConfirmation.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace tavren {

void ServerTypeProbe::check(
    const QString& host, quint16 port, bool usesTLS, QObject* context, Done done, Options options)
{
    // The probe has no parent, so it outlives a destroyed context and deletes itself after
    // finish().
    auto* probe = new ServerTypeProbe(context, std::move(done), std::move(options));
    if (port == 0 || host.isEmpty()) {
        probe->finish(Outcome::unreachable);
        return;
    }
    probe->start(host, port, usesTLS);
}

void ServerTypeProbe::check(const QString& host, quint16 port, bool usesTLS, QObject* context, Done done)
{
    check(host, port, usesTLS, context, std::move(done), Options {});
}

ServerTypeProbe::ServerTypeProbe(QObject* context, Done done, Options options)
    : context_(context)
    , hasContext_(context != nullptr)
    , done_(std::move(done))
    , options_(std::move(options))
{
    if (!options_.confirm) {
        options_.confirm = [](const QString& board, quint16 boardPort, bool tls, QObject* owner,
                               std::function<void(bool)> answer) {
            TavrenConfirmation::check(board, boardPort, tls, owner, std::move(answer));
        };
    }
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
        // When the limit runs out during settling, the request has already been seen, so the board
        // is still confirmed instead of being turned down.
        if (settling_)
            confirm();
        else
            finish(connected_ ? Outcome::notTavren : Outcome::unreachable);
    });
    settleTimer_.setSingleShot(true);
    QObject::connect(&settleTimer_, &QTimer::timeout, this, &ServerTypeProbe::confirm);
}

void ServerTypeProbe::start(const QString& host, quint16 port, bool usesTLS)
{
    host_ = host;
    port_ = port;
    usesTLS_ = usesTLS;
    // The handshake counts against the same limit.
    timer_.start(options_.limit);
    if (usesTLS) {
        auto* ssl = new QSslSocket(this);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Over TLS, connected_ waits for the end of the handshake and not for the TCP connection,
        // so a failed handshake is reported as unreachable and not as notTavren.
        QObject::connect(ssl, &QSslSocket::encrypted, this, &ServerTypeProbe::connectedNow);
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->ignoreSslErrors(); });
        socket_ = ssl;
    } else {
        socket_ = new QTcpSocket(this);
        QObject::connect(socket_, &QAbstractSocket::connected, this, &ServerTypeProbe::connectedNow);
    }
    QObject::connect(socket_, &QIODevice::readyRead, this, &ServerTypeProbe::readAvailable);
    auto ended = [this] {
        readAvailable();
        if (settling_)
            confirm();
        else
            finish(connected_ ? Outcome::notTavren : Outcome::unreachable);
    };
    QObject::connect(socket_, &QAbstractSocket::errorOccurred, this, ended);
    QObject::connect(socket_, &QAbstractSocket::disconnected, this, ended);
    if (usesTLS)
        static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(host, port);
    else
        socket_->connectToHost(host, port);
}

void ServerTypeProbe::connectedNow()
{
    connected_ = true;
    // Picks up bytes that may have arrived earlier, which readAvailable() leaves alone while
    // connected_ is false.
    readAvailable();
}

void ServerTypeProbe::readAvailable()
{
    while (connected_ && !finished_ && socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(ConnectionProbe::maxReadSize);
        if (chunk.isEmpty())
            return;
        // Runs before settling_ is set, so text sharing a chunk with the request, such as a banner
        // in front of it, does not set boardMovedOn_.
        refuseOptions(chunk);
        if (!settling_ && matcher_.feed(chunk))
            settling_ = true;
        if (settling_) {
            settle();
            return;
        }
    }
}

// Every option the board asks for or offers is declined, so that its negotiation ends at once instead of
// waiting for answers that a probe never gives.
void ServerTypeProbe::refuseOptions(const QByteArray& chunk)
{
    constexpr std::uint8_t iac = 255, sb = 250, se = 240, will = 251, wont = 252, doOption = 253, dont = 254;
    QByteArray answer;
    for (const char each : chunk) {
        const auto byte = std::uint8_t(each);
        switch (command_) {
        case Command::none:
            if (byte == iac)
                command_ = Command::iac;
            else if (settling_)
                boardMovedOn_ = true;
            break;
        case Command::iac:
            if (byte == will || byte == wont || byte == doOption || byte == dont) {
                verb_ = byte;
                command_ = Command::option;
            } else {
                // Other commands end after two bytes. A doubled 255, which stands for a data byte,
                // ends here too and is not counted as text.
                command_ = byte == sb ? Command::subnegotiation : Command::none;
            }
            break;
        case Command::option:
            // DO is answered WONT and WILL is answered DONT; the board's own refusals need no answer.
            if (verb_ == doOption || verb_ == will) {
                // For example, DO NEW-ENVIRON arrives as 255 253 39 and is answered with 255 252
                // 39.
                answer.append(char(iac));
                answer.append(char(verb_ == doOption ? wont : dont));
                answer.append(char(byte));
            }
            command_ = Command::none;
            break;
        case Command::subnegotiation:
            if (byte == iac)
                command_ = Command::subnegotiationIac;
            break;
        case Command::subnegotiationIac:
            // Only IAC SE closes a subnegotiation. After any other byte, including the second 255
            // of an escaped pair, skipping goes on, so the contents are never taken for text or
            // requests.
            command_ = byte == se ? Command::none : Command::subnegotiation;
            break;
        }
    }
    if (!answer.isEmpty() && socket_)
        socket_->write(answer);
}

void ServerTypeProbe::settle()
{
    // Text after the requests means the board has finished asking; silence for a moment means the same.
    if (boardMovedOn_) {
        confirm();
        return;
    }
    // Starting a running timer restarts it, so each further chunk without text extends the wait by
    // a full period; timer_ keeps running and caps the total.
    settleTimer_.start(options_.settle);
}

void ServerTypeProbe::confirm()
{
    // The first connection has said what it could; the confirmation makes one of its own.
    if (!socket_ || finished_)
        return;
    settling_ = false;
    settleTimer_.stop();
    // The limit covers the first connection only; the confirmation is not timed here.
    timer_.stop();
    // Cut before abort(), which can emit disconnected: that handler would finish as notTavren,
    // because settling_ is already false.
    QObject::disconnect(socket_, nullptr, this, nullptr);
    // The refusals go out before the hang-up.
    socket_->flush();
    socket_->abort();
    // Deletion is deferred because this may be running inside one of the socket's own signals.
    socket_->deleteLater();
    socket_ = nullptr;
    options_.confirm(host_, port_, usesTLS_, this,
        [this](bool confirmed) { finish(confirmed ? Outcome::tavren : Outcome::notTavren); });
}

void ServerTypeProbe::finish(Outcome outcome)
{
    if (finished_)
        return;
    // The first outcome stands: an error followed by a disconnect, for instance, can lead here
    // twice.
    finished_ = true;
    timer_.stop();
    settleTimer_.stop();
    if (socket_) {
        QObject::disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
    // Posted, so that the answer never arrives inside check() or inside a socket's signal.
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            // A null context_ alone cannot tell a context that was never given from one since
            // destroyed; hasContext_ keeps the two apart.
            if (done_ && (!hasContext_ || context_))
                done_(outcome);
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
