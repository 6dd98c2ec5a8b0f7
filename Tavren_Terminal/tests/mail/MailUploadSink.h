/*
 * Runs a Python upload server as a child process and reads its standard output line by line. The
 * first line announces the port, and later lines that begin with "REQUEST " each carry one JSON
 * object. start() has to succeed before port() or requests() is of use, and the destructor stops
 * the child.
 */
#pragma once

#include "EndsWithTest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace tavren::test {

// tests/peers/fakeboard/mail_upload_sink.py as a child process: the board's HTTPS upload, which records
// every request it gets.
class MailUploadSink {
public:
    ~MailUploadSink() { stop(); }

    void stop()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            // The child sees end of file on its standard input and gets five seconds to leave by
            // itself before it is killed.
            process_->closeWriteChannel();
            if (!process_->waitForFinished(5000))
                process_->kill();
        }
    }

    // `port` 0: one the kernel picks.
    bool start(const QString& certificate, const QString& key, int status, const QByteArray& replyLiteral,
        quint16 port = 0)
    {
        process_ = std::make_unique<QProcess>();
        // Only standard error is passed through; standard output stays readable here for the PORT
        // and REQUEST lines.
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tavren::endsWithTest(*process_);
        process_->start(python(),
            { QString(TAVREN_SOURCE_DIR) + "/tests/peers/fakeboard/mail_upload_sink.py", "--cert",
                certificate, "--key", key, "--status", QString::number(status), "--reply",
                QString::fromUtf8(replyLiteral), "--port", QString::number(port) });
        if (!process_->waitForStarted(10000))
            return false;
        // Ready bytes may be only part of a line, so this repeats until a whole one is there; the
        // ten seconds apply to each wait, not to the sum.
        while (!process_->canReadLine())
            if (!process_->waitForReadyRead(10000))
                return false;
        const QByteArray line = process_->readLine().trimmed();
        // "PORT 40123" gives 40123; another line or an unreadable number gives 0, which counts as
        // a failed start.
        port_ = line.startsWith("PORT ") ? quint16(line.mid(5).toUInt()) : 0;
        return port_ != 0;
    }

    quint16 port() const { return port_; }

    // Debian's, which has the packages the peers need.
    static QString python()
    {
        const QString system = QStandardPaths::findExecutable("python3", { "/usr/bin" });
        return system.isEmpty() ? QStandardPaths::findExecutable("python3") : system;
    }

    // The requests recorded so far.
    QList<QJsonObject> requests()
    {
        // Takes the whole lines already buffered without waiting, and adds them to those of
        // earlier calls.
        while (process_->canReadLine()) {
            const QByteArray line = process_->readLine().trimmed();
            if (line.startsWith("REQUEST "))
                requests_.append(QJsonDocument::fromJson(line.mid(8)).object());
        }
        return requests_;
    }

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QList<QJsonObject> requests_;
};

} // namespace tavren::test
