#include "SSHServer.h"

#include "SSHToolRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QThread>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

QList<qint64> childrenOf(qint64 pid)
{
    QList<qint64> children;
    QFile file(u"/proc/%1/task/%1/children"_s.arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return children;
    for (const QByteArray& piece : file.readAll().split(' ')) {
        bool ok = false;
        qint64 child = piece.trimmed().toLongLong(&ok);
        if (ok)
            children << child << childrenOf(child);
    }
    return children;
}

} // namespace

SSHServer::SSHServer() = default;

SSHServer::~SSHServer()
{
    stop();
}

bool SSHServer::start(const QStringList& extraConfig)
{
    stop();
    QFile::remove(dir.filePath(u"sshd.log"_s));
    if (listenPort == 0)
        listenPort = freeLoopbackPort();
    process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TAVREN_SSHD_ROOT_PASSWORD"_s, QString::fromLatin1(rootPassword));
    process->setProcessEnvironment(environment);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(QStringLiteral(TAVREN_SOURCE_DIR "/tests/peers/sshd/start-sshd.sh"),
                   QStringList{dir.path(), QString::number(listenPort)} + extraConfig);
    if (!process->waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        if (log().contains(u"Server listening on 127.0.0.1 port %1."_s.arg(listenPort)))
            return true;
        if (process->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(20);
    }
    return false;
}

void SSHServer::stop()
{
    if (!process)
        return;
    killConnections();
    process->terminate();
    if (!process->waitForFinished(5000)) {
        process->kill();
        process->waitForFinished(5000);
    }
    process.reset();
}

QList<qint64> SSHServer::connectionProcesses() const
{
    if (!process || process->processId() <= 0)
        return {};
    return childrenOf(process->processId());
}

void SSHServer::killConnections()
{
    for (qint64 pid : connectionProcesses())
        ::kill(pid_t(pid), SIGKILL);
}

void SSHServer::authorize(const QString& publicKeyLine)
{
    QFile file(dir.filePath(u"authorized_keys"_s));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(publicKeyLine.toUtf8() + '\n');
}

void SSHServer::regenerateHostKey()
{
    QFile::remove(dir.filePath(u"host_ed25519_key"_s));
    QFile::remove(dir.filePath(u"host_ed25519_key.pub"_s));
    runTool(u"ssh-keygen"_s, {u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(), u"-C"_s, QString(), u"-f"_s,
                              dir.filePath(u"host_ed25519_key"_s)});
}

QString SSHServer::hostPublicKey() const
{
    return withoutComment(QString::fromUtf8(readFileBytes(dir.filePath(u"host_ed25519_key.pub"_s))));
}

QString SSHServer::log() const
{
    return QString::fromUtf8(readFileBytes(dir.filePath(u"sshd.log"_s)));
}
