#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// OpenSSH's sshd on 127.0.0.1, started by tests/peers/sshd/start-sshd.sh with a throw-away folder of its
// own.  Root's password inside sshd's private namespace is `rootPassword`.
class SSHServer {
public:
    static constexpr const char* rootPassword = "tavren-test-password";

    SSHServer();
    ~SSHServer();

    bool start(const QStringList& extraConfig = {});
    void stop();
    quint16 port() const { return listenPort_; }

    void authorize(const QString& publicKeyLine);
    void regenerateHostKey();
    QString hostPublicKey() const;
    QString log() const;
    // Ends every process sshd forked for its connections, as a crash or a lost network would.
    void killConnections();
    QList<qint64> connectionProcesses() const;

private:
    enum class Start { listening, portTaken, failed };
    Start startOnce(const QStringList& extraConfig);

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    quint16 listenPort_ = 0;
};
