#pragma once

#include "DebianPython.h"
#include "EndsWithTest.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>

namespace tavren::test {

// How long a test waits on a board's answer before it counts the board as broken: never a claim about
// speed, and generous because a loaded machine may keep the test or the board from running for a long while.
constexpr std::chrono::milliseconds boardBound = std::chrono::minutes(2);

// tests/peers/fakeboard/scripted_board.py (or another script of that folder that builds on it, such as
// mail_board.py) as a child process: started with its arguments, listening on 127.0.0.1 on a port it
// picked, recording what it sees in a file of this object's own.  The board lives as long as its input
// pipe, which the QProcess holds open: however long a loaded machine makes the test take, it ends with this
// object (the destructor ends it at once) or with the test, when that crashes.  No wall-clock lifetime.
class ScriptedBoardProcess {
public:
    explicit ScriptedBoardProcess(QString script = QStringLiteral("scripted_board.py"),
        QProcess::ProcessChannelMode channels = QProcess::SeparateChannels)
        : script_(std::move(script))
        , channels_(channels)
    {
    }
    ScriptedBoardProcess(const ScriptedBoardProcess&) = delete;
    ScriptedBoardProcess& operator=(const ScriptedBoardProcess&) = delete;
    ~ScriptedBoardProcess()
    {
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }

    bool start(QStringList arguments = {})
    {
        process_ = std::make_unique<QProcess>();
        process_->setProcessChannelMode(channels_);
        arguments.prepend(QString(TAVREN_SOURCE_DIR) + "/tests/peers/fakeboard/" + script_);
        arguments << "--record" << recordPath();
        tavren::endsWithTest(*process_);
        process_->start(tavren::debianPython(), arguments);
        // Generous bounds: Python starts slowly on a starved machine; a board that dies fails at once.
        if (!process_->waitForStarted(startBound))
            return false;
        while (!process_->canReadLine()) {
            if (!process_->waitForReadyRead(startBound))
                return false;
        }
        port_ = quint16(process_->readLine().trimmed().toUInt());
        return port_ != 0;
    }

    quint16 port() const { return port_; }
    QString recordPath() const { return dir_.filePath("record.jsonl"); }

    // What the board recorded so far, one object per line.
    QList<QJsonObject> records() const
    {
        QList<QJsonObject> out;
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    // The frames the board received, in order.
    QList<QJsonObject> frameObjects() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& record : records())
            if (record.contains("frame"))
                out.append(record.value("frame").toObject());
        return out;
    }
    // The "frame" records in order, as "type" or, for messages, their "body".
    QStringList frames() const
    {
        QStringList out;
        for (const QJsonObject& record : records()) {
            if (!record.contains("frame"))
                continue;
            const QJsonObject frame = record.value("frame").toObject();
            out.append(frame.value("type").toString() == "message"
                    ? frame.value("body").toString()
                    : "{" + frame.value("type").toString() + "}");
        }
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
    static constexpr int startBound = 120000; // ms

    QString script_;
    QProcess::ProcessChannelMode channels_;
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
};

} // namespace tavren::test
