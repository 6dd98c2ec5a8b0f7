/*
 * Opens a plain or TLS connection, listens for a three-byte signature and reports yes or no. Bytes
 * count only once the connection is ready, and pass through a matcher that remembers its position
 * between reads. A match, an error, a disconnect and the time limit all end in the same finishing
 * step, where the first to arrive decides the answer. Each probe owns itself and is deleted after
 * that answer has been delivered.
 */
#include "connections/ConnectionProbe.h"

#include "connections/TelnetParser.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace tavren {

namespace {
constexpr char kSignature[] = { char(telnet::IAC), char(telnet::DO), char(telnet::NEW_ENVIRON) };
}

bool ConnectionProbe::SignatureMatcher::feed(QByteArrayView bytes)
{
    // Only the first signature byte repeats inside it (255 255 253 39 still matches), so a mismatch
    // restarts at the current byte.
    for (char c : bytes) {
        if (c == kSignature[matched_]) {
            if (++matched_ == int(sizeof kSignature)) {
                matched_ = 0;
                return true;
            }
        } else {
            // For 255 255 253 39 the count goes 1, stays 1 at the second 255, then 2 and 3.
            // Resetting to 0 here would lose that match.
            matched_ = c == kSignature[0] ? 1 : 0;
        }
    }
    return false;
}

void ConnectionProbe::check(const QString& host, quint16 port, bool usesTLS, QObject* context,
    std::function<void(bool)> done, Scheduler& scheduler)
{
    // Has no parent, so finish() must be reached on every path for the probe to be freed.
    auto* probe = new ConnectionProbe(context, std::move(done));
    if (port == 0) {
        probe->finish(false);
        return;
    }
    probe->start(host, port, usesTLS, scheduler);
}

ConnectionProbe::ConnectionProbe(QObject* context, std::function<void(bool)> done)
    : context_(context)
    , hasContext_(context != nullptr)
    , done_(std::move(done))
{
}

void ConnectionProbe::start(const QString& host, quint16 port, bool usesTLS, Scheduler& scheduler)
{
    // The handshake counts against the same limit.
    scheduler.schedule(timeLimit, this, [this] { finish(false); });
    if (usesTLS) {
        auto* ssl = new QSslSocket(this);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Over TLS, readiness waits for the finished handshake and not for the TCP connection.
        QObject::connect(ssl, &QSslSocket::encrypted, this, [this] {
            ready_ = true;
            readAvailable();
        });
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->ignoreSslErrors(); });
        socket_ = ssl;
    } else {
        socket_ = new QTcpSocket(this);
        QObject::connect(socket_, &QAbstractSocket::connected, this, [this] {
            ready_ = true;
            readAvailable();
        });
    }
    QObject::connect(socket_, &QIODevice::readyRead, this, [this] { readAvailable(); });
    QObject::connect(socket_, &QAbstractSocket::errorOccurred, this, [this] {
        // A board may send the signature and close at once. Reading what is left first lets a
        // match win, since the finish(false) that follows then does nothing.
        readAvailable();
        finish(false);
    });
    QObject::connect(socket_, &QAbstractSocket::disconnected, this, [this] {
        readAvailable();
        finish(false);
    });
    if (usesTLS)
        static_cast<QSslSocket*>(socket_)->connectToHostEncrypted(host, port);
    else
        socket_->connectToHost(host, port);
}

void ConnectionProbe::readAvailable()
{
    while (ready_ && !finished_ && socket_->bytesAvailable() > 0) {
        QByteArray chunk = socket_->read(maxReadSize);
        if (chunk.isEmpty())
            return;
        if (matcher_.feed(chunk))
            finish(true);
    }
}

void ConnectionProbe::finish(bool answer)
{
    if (finished_)
        return;
    // Set before the socket is aborted, so anything that calls back in meanwhile returns early and
    // the read loop stops.
    finished_ = true;
    if (socket_) {
        QObject::disconnect(socket_, nullptr, this, nullptr);
        socket_->abort();
    }
    // Posted, so that the answer never arrives inside check() or inside a socket's signal.
    QMetaObject::invokeMethod(
        this,
        [this, answer] {
            // A null context_ alone is ambiguous: hasContext_ separates a caller that gave none,
            // who still gets the answer, from one whose context has been destroyed.
            if (done_ && (!hasContext_ || context_))
                done_(answer);
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
