#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace tavren::test {

// Runs the event loop until `condition` holds; the bound is only there so that a dead peer fails the test.
inline bool waitUntil(
    const std::function<bool()>& condition, std::chrono::milliseconds bound = std::chrono::seconds(20))
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > bound.count())
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// tests/peers/fakeboard/mail_board.py (the scripted board with its mail front end) as a child process:
// listening on 127.0.0.1 on a port it picked, recording what it sees in a file of this object's own.  The
// board ends by itself (its --lifetime); the destructor ends it sooner.
class MailBoardProcess {
public:
    MailBoardProcess() = default;
    MailBoardProcess(const MailBoardProcess&) = delete;
    MailBoardProcess& operator=(const MailBoardProcess&) = delete;
    ~MailBoardProcess()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }

    bool start(QStringList arguments = {})
    {
        QString python = QStandardPaths::findExecutable("python3", { "/usr/bin" });
        if (python.isEmpty())
            python = QStandardPaths::findExecutable("python3");
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        arguments.prepend(QString(TAVREN_SOURCE_DIR) + "/tests/peers/fakeboard/mail_board.py");
        arguments << "--record" << dir_.filePath("record.jsonl");
        process_->start(python, arguments);
        if (!process_->waitForStarted(10000))
            return false;
        while (!process_->canReadLine())
            if (!process_->waitForReadyRead(10000))
                return false;
        port_ = quint16(process_->readLine().trimmed().toUInt());
        return port_ != 0;
    }

    quint16 port() const { return port_; }

    QList<QJsonObject> records() const
    {
        QList<QJsonObject> out;
        QFile file(dir_.filePath("record.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd())
            if (const QByteArray line = file.readLine().trimmed(); !line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    }
    // The request frames the board received, in order.
    QList<QJsonObject> frames() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& record : records())
            if (record.contains("frame"))
                out.append(record.value("frame").toObject());
        return out;
    }
    bool hasRecord(const QString& key, const QJsonValue& value = QJsonValue(QJsonValue::Undefined)) const
    {
        for (const QJsonObject& record : records())
            if (record.contains(key) && (value.isUndefined() || record.value(key) == value))
                return true;
        return false;
    }
    qsizetype connections() const { return records().count(QJsonObject { { "connected", true } }); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

} // namespace tavren::test
