#include "connections/ConnectionProbe.h"

#include "connections/TelnetParser.h"

#include <QSslSocket>
#include <QTcpSocket>

namespace tavren {

namespace {
constexpr char kSignature[] = {char(telnet::IAC), char(telnet::DO), char(telnet::NEW_ENVIRON)};
}

bool ConnectionProbe::SignatureMatcher::feed(QByteArrayView bytes)
{
    // Only the first signature byte repeats inside it (255 255 253 39 still matches), so a mismatch
    // restarts at the current byte.
    for (char c : bytes) {
        if (c == kSignature[m_matched]) {
            if (++m_matched == int(sizeof kSignature)) {
                m_matched = 0;
                return true;
            }
        } else {
            m_matched = c == kSignature[0] ? 1 : 0;
        }
    }
    return false;
}

void ConnectionProbe::check(const QString& host, quint16 port, bool usesTLS, QObject* context,
                            std::function<void(bool)> done, std::chrono::milliseconds limit)
{
    auto* probe = new ConnectionProbe(context, std::move(done));
    if (port == 0) {
        probe->finish(false);
        return;
    }
    probe->start(host, port, usesTLS, limit);
}

ConnectionProbe::ConnectionProbe(QObject* context, std::function<void(bool)> done)
    : m_context(context)
    , m_hasContext(context != nullptr)
    , m_done(std::move(done))
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { finish(false); });
}

void ConnectionProbe::start(const QString& host, quint16 port, bool usesTLS, std::chrono::milliseconds limit)
{
    // The handshake counts against the same limit.
    m_timer.start(limit);
    if (usesTLS) {
        auto* ssl = new QSslSocket(this);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        QObject::connect(ssl, &QSslSocket::encrypted, this, [this] {
            m_ready = true;
            readAvailable();
        });
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl, [ssl] { ssl->ignoreSslErrors(); });
        m_socket = ssl;
    } else {
        m_socket = new QTcpSocket(this);
        QObject::connect(m_socket, &QAbstractSocket::connected, this, [this] {
            m_ready = true;
            readAvailable();
        });
    }
    QObject::connect(m_socket, &QIODevice::readyRead, this, [this] { readAvailable(); });
    QObject::connect(m_socket, &QAbstractSocket::errorOccurred, this, [this] {
        readAvailable();
        finish(false);
    });
    QObject::connect(m_socket, &QAbstractSocket::disconnected, this, [this] {
        readAvailable();
        finish(false);
    });
    if (usesTLS)
        static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(host, port);
    else
        m_socket->connectToHost(host, port);
}

void ConnectionProbe::readAvailable()
{
    while (m_ready && !m_finished && m_socket->bytesAvailable() > 0) {
        QByteArray chunk = m_socket->read(maxReadSize);
        if (chunk.isEmpty())
            return;
        if (m_matcher.feed(chunk))
            finish(true);
    }
}

void ConnectionProbe::finish(bool answer)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    if (m_socket) {
        QObject::disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    // Posted, so that the answer never arrives inside check() or inside a socket's signal.
    QMetaObject::invokeMethod(
        this,
        [this, answer] {
            if (m_done && (!m_hasContext || m_context))
                m_done(answer);
            deleteLater();
        },
        Qt::QueuedConnection);
}

} // namespace tavren
