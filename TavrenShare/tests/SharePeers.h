#pragma once

// The share program's test peers as child processes: the share-mode board
// (tests/peers/fakeboard/share_board.py) and the HTTPS upload server (share_upload_server.py).

#include "../../tests/peers/DebianPython.h"
#include "EventLoopWait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>

namespace tavren::test {

// How long a peer may take over one step before it counts as broken: never a claim about speed, and
// generous because a loaded machine may keep the test or its peer from running for a long while.
constexpr std::chrono::milliseconds peerBound = std::chrono::minutes(2);

// Runs the event loop until `condition` holds; false when the peer took longer than `timeout`.
inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = peerBound)
{
    return tavren::testing_wait::waitUntil(condition, timeout);
}

// How long a peer may take to start and say its port.
constexpr std::chrono::milliseconds startBound = std::chrono::seconds(60);

inline QString peerScript(const QString& name)
{
    return QString(TAVREN_SOURCE_DIR) + "/tests/peers/fakeboard/" + name;
}

// share_board.py with one script for every connection, or one per connection.
class ShareBoardProcess {
public:
    ShareBoardProcess() = default;
    ShareBoardProcess(const ShareBoardProcess&) = delete;
    ShareBoardProcess& operator=(const ShareBoardProcess&) = delete;
    ~ShareBoardProcess()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }

    bool start(const QJsonArray& script, QStringList arguments = {})
    {
        return startWith(QStringList { "--script",
                             QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact)) }
            + arguments);
    }
    bool startScripts(const QJsonArray& scripts, QStringList arguments = {})
    {
        return startWith(QStringList { "--scripts",
                             QString::fromUtf8(QJsonDocument(scripts).toJson(QJsonDocument::Compact)) }
            + arguments);
    }

    quint16 port() const { return port_; }

    QList<QJsonObject> records() const
    {
        QList<QJsonObject> out;
        QFile file(dir_.filePath("record.jsonl"));
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    // The values of one key over all records, in order.
    QList<QJsonValue> values(const QString& key) const
    {
        QList<QJsonValue> out;
        for (const QJsonObject& record : records())
            if (record.contains(key))
                out.append(record.value(key));
        return out;
    }
    QStringList telnet() const
    {
        QStringList out;
        for (const QJsonValue& value : values("telnet"))
            out.append(value.toString());
        return out;
    }
    qsizetype connections() const { return values("connected").size(); }
    bool clientClosed() const { return values("closed").contains(QJsonValue("client")); }

private:
    bool startWith(QStringList arguments)
    {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        arguments.prepend(peerScript("share_board.py"));
        arguments << "--record" << dir_.filePath("record.jsonl");
        process_->start(tavren::debianPython(), arguments);
        if (!process_->waitForStarted(10000))
            return false;
        // A busy machine may take its time to start Python: only the peer's end or a generous bound stops
        // the wait for its port line.
        QDeadlineTimer deadline(startBound);
        while (!process_->canReadLine()) {
            if (deadline.hasExpired() || process_->state() == QProcess::NotRunning)
                return false;
            process_->waitForReadyRead(1000);
        }
        port_ = quint16(process_->readLine().trimmed().toUInt());
        return port_ != 0;
    }

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

// share_upload_server.py.
class UploadServerProcess {
public:
    UploadServerProcess() = default;
    UploadServerProcess(const UploadServerProcess&) = delete;
    UploadServerProcess& operator=(const UploadServerProcess&) = delete;
    ~UploadServerProcess()
    {
        if (!process_)
            return;
        process_->closeWriteChannel();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }

    bool start(const QString& certificate, const QString& key, QStringList arguments = {})
    {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(tavren::debianPython(),
            QStringList { peerScript("share_upload_server.py"), "--cert", certificate, "--key", key }
                + arguments);
        if (!process_->waitForStarted(10000))
            return false;
        if (!waitUntil(
                [&] {
                    read();
                    return output_.contains("PORT ") && output_.indexOf('\n', output_.indexOf("PORT ")) > 0;
                },
                startBound))
            return false;
        const qsizetype at = output_.indexOf("PORT ");
        port_ = quint16(output_.mid(at + 5, output_.indexOf('\n', at) - at - 5).trimmed().toUInt());
        return port_ != 0;
    }

    quint16 port() const { return port_; }

    QList<QJsonObject> requests()
    {
        read();
        QList<QJsonObject> out;
        for (const QByteArray& line : output_.split('\n'))
            if (line.startsWith("REQUEST "))
                out.append(QJsonDocument::fromJson(line.mid(8)).object());
        return out;
    }

private:
    void read()
    {
        if (process_)
            output_ += process_->readAllStandardOutput();
    }

    std::unique_ptr<QProcess> process_;
    QByteArray output_;
    quint16 port_ = 0;
};

} // namespace tavren::test
