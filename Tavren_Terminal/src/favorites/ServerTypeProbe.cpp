#include "favorites/ServerTypeProbe.h"

#include "connections/TavrenConfirmation.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace tavren {

void ServerTypeProbe::check(
    const QString& host, quint16 port, bool usesTLS, QObject* context, Done done, Options options)
{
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
    QObject::connect(&timer_, &QTimer::timeout, this,
        [this] { finish(connected_ ? Outcome::notTavren : Outcome::unreachable); });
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
    readAvailable();
}

void ServerTypeProbe::readAvailable()
{
    while (connected_ && !finished_ && socket_ && socket_->bytesAvailable() > 0) {
        const QByteArray chunk = socket_->read(ConnectionProbe::maxReadSize);
        if (chunk.isEmpty())
            return;
        if (matcher_.feed(chunk)) {
            confirm();
            return;
        }
    }
}

void ServerTypeProbe::confirm()
{
    // The first connection has said what it could; the confirmation makes one of its own.
    timer_.stop();
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
    socket_->deleteLater();
    socket_ = nullptr;
    options_.confirm(host_, port_, usesTLS_, this,
        [this](bool confirmed) { finish(confirmed ? Outcome::tavren : Outcome::notTavren); });
}

void ServerTypeProbe::finish(Outcome outcome)
{
    if (finished_)
        return;
    finished_ = true;
    timer_.stop();
    if (socket_) {
        QObject::disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
    // Posted, so that the answer never arrives inside check() or inside a socket's signal.
    QMetaObject::invokeMethod(
        this,
        [this, outcome] {
            if (done_ && (!hasContext_ || context_))
                done_(outcome);
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
