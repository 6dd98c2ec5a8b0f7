#include "TelnetdPeer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>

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

} // namespace

TelnetdPeer::TelnetdPeer(QString scriptBody)
    : m_scriptBody(std::move(scriptBody))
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
    if (!m_dir.isValid())
        return false;
    const QString session = m_dir.filePath("session.sh");
    const QString launcher = m_dir.filePath("telnetd.sh");
    // -h: no host banner; USER is taken from NEW-ENVIRON only when accepted explicitly.
    if (!writeScript(session, "#!/bin/sh\n" + m_scriptBody.toUtf8() + "\n")
        || !writeScript(launcher, QByteArray("#!/bin/sh\nexec ") + kTelnetd + " -h --accept-env=USER -E " + session.toUtf8()
                                      + "\n"))
        return false;

    // A port that was free a moment ago; another test taking it in between shows as a failed start.
    m_port = freeLoopbackPort();
    if (m_port == 0)
        return false;
    m_socat.setProcessChannelMode(QProcess::SeparateChannels);
    m_socat.start("socat", {"-d", "-d",
                            QString("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(m_port),
                            "SYSTEM:exec " + launcher + ",nofork"});
    if (!m_socat.waitForStarted(5000))
        return false;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5000) {
        m_socat.waitForReadyRead(100);
        m_log += m_socat.readAllStandardError();
        if (m_log.contains("listening on"))
            return true;
        if (m_socat.state() == QProcess::NotRunning)
            return false;
    }
    return false;
}

void TelnetdPeer::stop()
{
    if (m_socat.state() == QProcess::NotRunning)
        return;
    m_socat.terminate();
    if (!m_socat.waitForFinished(3000)) {
        m_socat.kill();
        m_socat.waitForFinished(3000);
    }
}

QString TelnetdPeer::log() const
{
    return QString::fromUtf8(m_log);
}

} // namespace tavren
