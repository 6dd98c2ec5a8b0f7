/*
 * Runs `openssl s_server` as a child process and reports the port it listens on. `start` replaces
 * a running server, then collects the child's output until its ACCEPT line shows that clients can
 * connect, and `stop` ends the child and resets the port to 0. Both add to the same output buffer,
 * which outlives the process, so the messages of a failed start can still be read.
 */
#include "OpenSslServer.h"
#include "../EndsWithTest.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

#include <algorithm>

namespace tavren {

OpenSslServer::~OpenSslServer()
{
    stop();
}

bool OpenSslServer::start(
    const CertificateFiles& files, const QString& chainFile, quint16 port, int timeoutMs)
{
    // The order matters: stop() appends the old server's last output to the buffer, which must be
    // emptied after that so the new search can't match an old ACCEPT line.
    stop();
    output_.clear();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // With port 0 the kernel picks a free one; s_server prints the port it listens on ("ACCEPT
    // 127.0.0.1:PORT").  -www answers each connection with a status page, so a client that reads sees bytes
    // after the handshake.
    QStringList arguments { QStringLiteral("s_server"), QStringLiteral("-accept"),
        QStringLiteral("127.0.0.1:") + QString::number(port), QStringLiteral("-cert"), files.certificate,
        QStringLiteral("-key"), files.key, QStringLiteral("-www") };
    if (!chainFile.isEmpty())
        arguments << QStringLiteral("-cert_chain") << chainFile;
    arguments << extraArguments;
    tavren::endsWithTest(*process_);
    process_->start(QStringLiteral("openssl"), arguments);
    if (!process_->waitForStarted(timeoutMs))
        return false;

    // A chosen port is announced by a bare "ACCEPT" line.
    static const QRegularExpression acceptPicked(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
    static const QRegularExpression acceptChosen(
        QStringLiteral("^ACCEPT$"), QRegularExpression::MultilineOption);
    const QRegularExpression& accept = port == 0 ? acceptPicked : acceptChosen;
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!process_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        output_ += process_->readAll();
        const QRegularExpressionMatch match = accept.match(QString::fromLatin1(output_));
        if (match.hasMatch()) {
            port_ = port != 0 ? port : static_cast<quint16>(match.captured(1).toUInt());
            return port_ != 0;
        }
    }
    stop();
    return false;
}

void OpenSslServer::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(3000)) {
            process_->kill();
            process_->waitForFinished(3000);
        }
    }
    // Last chance to keep what the server printed, because the process object and its unread
    // output go in the next step.
    output_ += process_->readAll();
    process_.reset();
    port_ = 0;
}

quint16 OpenSslServer::port() const
{
    return port_;
}

// While the server runs, this holds only what start() read; later output is added by stop().
QString OpenSslServer::output() const
{
    return QString::fromLocal8Bit(output_);
}

} // namespace tavren
