#include "SSHServer.h"

#include "EndsWithTest.h"
#include "SSHToolRunner.h"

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
    // A port found free may be taken by another program before sshd binds it; a first start then tries
    // another one.  A restart keeps its port, which the client's trusted host keys are stored under.
    const bool portChosenHere = listenPort_ == 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (portChosenHere && attempt > 0)
            listenPort_ = 0;
        if (listenPort_ == 0)
            listenPort_ = freeLoopbackPort();
        switch (startOnce(extraConfig)) {
        case Start::listening:
            return true;
        case Start::portTaken:
            if (portChosenHere)
                continue;
            return false;
        case Start::failed:
            return false;
        }
    }
    return false;
}

SSHServer::Start SSHServer::startOnce(const QStringList& extraConfig)
{
    stop();
    QFile::remove(dir_.filePath(u"sshd.log"_s));
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TAVREN_SSHD_ROOT_PASSWORD"_s, QString::fromLatin1(rootPassword));
    process_->setProcessEnvironment(environment);
    process_->setProcessChannelMode(QProcess::ForwardedChannels);
    tavren::endsWithTest(*process_);
    process_->start(QStringLiteral(TAVREN_SOURCE_DIR "/tests/peers/sshd/start-sshd.sh"),
        QStringList { dir_.path(), QString::number(listenPort_) } + extraConfig);
    if (!process_->waitForStarted(-1))
        return Start::failed;
    // No time limit of our own: on a busy machine sshd may take long to start, and it either listens or
    // exits (ctest's timeout ends a test that hangs).
    const QString listening = u"Server listening on 127.0.0.1 port %1."_s.arg(listenPort_);
    while (!log().contains(listening)) {
        // Waiting on the process, not sleeping: its state is only updated while someone waits for it.
        if (process_->state() == QProcess::NotRunning || process_->waitForFinished(20))
            return log().contains(u"Address already in use"_s) ? Start::portTaken : Start::failed;
    }
    return Start::listening;
}

void SSHServer::stop()
{
    if (!process_)
        return;
    killConnections();
    process_->terminate();
    if (!process_->waitForFinished(5000)) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_.reset();
}

QList<qint64> SSHServer::connectionProcesses() const
{
    if (!process_ || process_->processId() <= 0)
        return {};
    return childrenOf(process_->processId());
}

void SSHServer::killConnections()
{
    for (qint64 pid : connectionProcesses())
        ::kill(pid_t(pid), SIGKILL);
}

void SSHServer::authorize(const QString& publicKeyLine)
{
    QFile file(dir_.filePath(u"authorized_keys"_s));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(publicKeyLine.toUtf8() + '\n');
}

void SSHServer::regenerateHostKey()
{
    QFile::remove(dir_.filePath(u"host_ed25519_key"_s));
    QFile::remove(dir_.filePath(u"host_ed25519_key.pub"_s));
    runTool(u"ssh-keygen"_s,
        { u"-q"_s, u"-t"_s, u"ed25519"_s, u"-N"_s, QString(), u"-C"_s, QString(), u"-f"_s,
            dir_.filePath(u"host_ed25519_key"_s) });
}

QString SSHServer::hostPublicKey() const
{
    return withoutComment(QString::fromUtf8(readFileBytes(dir_.filePath(u"host_ed25519_key.pub"_s))));
}

QString SSHServer::log() const
{
    return QString::fromUtf8(readFileBytes(dir_.filePath(u"sshd.log"_s)));
}
