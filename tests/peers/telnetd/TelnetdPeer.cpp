#include "TelnetdPeer.h"
#include "../EndsWithTest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>

#include <csignal>

namespace tavren {

namespace {

constexpr const char* kTelnetd = "/usr/sbin/telnetd";

bool writeScript(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(text);
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The connections socat forked (each a telnetd, which ends its own session), read from /proc.
QList<pid_t> childrenOf(qint64 pid)
{
    QList<pid_t> children;
    QFile file(QString("/proc/%1/task/%1/children").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray& piece : file.readAll().split(' ')) {
        bool ok = false;
        const int child = piece.trimmed().toInt(&ok);
        if (ok)
            children << pid_t(child);
    }
    return children;
}

} // namespace

TelnetdPeer::TelnetdPeer(QString scriptBody)
    : scriptBody_(std::move(scriptBody))
{
}

TelnetdPeer::~TelnetdPeer()
{
    stop();
}

bool TelnetdPeer::available()
{
    return QFileInfo(kTelnetd).isExecutable() && !QStandardPaths::findExecutable("socat").isEmpty();
}

bool TelnetdPeer::start()
{
    if (!dir_.isValid())
        return false;
    const QString session = dir_.filePath("session.sh");
    const QString launcher = dir_.filePath("telnetd.sh");
    // -h: no host banner; USER is taken from NEW-ENVIRON only when accepted explicitly.
    if (!writeScript(session, "#!/bin/sh\n" + scriptBody_.toUtf8() + "\n")
        || !writeScript(launcher,
            QByteArray("#!/bin/sh\nexec ") + kTelnetd + " -h --accept-env=USER -E " + session.toUtf8()
                + "\n"))
        return false;

    // A port that was free a moment ago; another test taking it in between shows as a failed start.
    port_ = freeLoopbackPort();
    if (port_ == 0)
        return false;
    socat_.setProcessChannelMode(QProcess::SeparateChannels);
    tavren::endsWithTest(socat_);
    socat_.start("socat",
        { "-d", "-d", QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port_),
            "SYSTEM:exec " + launcher + ",nofork" });
    if (!socat_.waitForStarted(5000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        socat_.waitForReadyRead(100);
        log_ += socat_.readAllStandardError();
        if (log_.contains("listening on"))
            return true;
        if (socat_.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void TelnetdPeer::stop()
{
    if (socat_.state() == QProcess::NotRunning)
        return;
    // A connection outlives the listener; the client may still hold it open.
    for (pid_t connection : childrenOf(socat_.processId()))
        ::kill(connection, SIGTERM);
    socat_.terminate();
    if (!socat_.waitForFinished(3000)) {
        socat_.kill();
        socat_.waitForFinished(3000);
    }
}

QString TelnetdPeer::log() const
{
    return QString::fromUtf8(log_);
}

} // namespace tavren
