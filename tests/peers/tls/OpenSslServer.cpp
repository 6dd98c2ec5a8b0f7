#include "OpenSslServer.h"

#include <QDeadlineTimer>
#include <QRegularExpression>

namespace tavren {

OpenSslServer::~OpenSslServer()
{
    stop();
}

bool OpenSslServer::start(const CertificateFiles& files, const QString& chainFile, int timeoutMs)
{
    stop();
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Port 0: the kernel picks a free one and s_server prints it ("ACCEPT 127.0.0.1:PORT").  -www answers each
    // connection with a status page, so a client that reads sees bytes after the handshake.
    QStringList arguments{QStringLiteral("s_server"), QStringLiteral("-accept"), QStringLiteral("127.0.0.1:0"),
                          QStringLiteral("-cert"), files.certificate, QStringLiteral("-key"), files.key,
                          QStringLiteral("-www")};
    if (!chainFile.isEmpty())
        arguments << QStringLiteral("-cert_chain") << chainFile;
    process_->start(QStringLiteral("openssl"), arguments);
    if (!process_->waitForStarted(timeoutMs))
        return false;

    static const QRegularExpression accept(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)"));
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (!process_->waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        output_ += process_->readAll();
        const QRegularExpressionMatch match = accept.match(QString::fromLatin1(output_));
        if (match.hasMatch()) {
            port_ = static_cast<quint16>(match.captured(1).toUInt());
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
    output_ += process_->readAll();
    process_.reset();
    port_ = 0;
}

quint16 OpenSslServer::port() const
{
    return port_;
}

QString OpenSslServer::output() const
{
    return QString::fromLocal8Bit(output_);
}

} // namespace tavren
