#pragma once

#include "TestCertificates.h"

#include <QProcess>
#include <QString>

#include <memory>

namespace tavren {

// `openssl s_server` on 127.0.0.1, serving one certificate (and optionally the chain file behind it), on a
// port the kernel picks or on a given one (to present a new certificate where an old one was).  Stopped by
// `stop()` or the destructor.
class OpenSslServer {
public:
    OpenSslServer() = default;
    OpenSslServer(const OpenSslServer&) = delete;
    OpenSslServer& operator=(const OpenSslServer&) = delete;
    ~OpenSslServer();

    // Starts the server and waits, at most timeoutMs, until it listens.  False when it did not come up.
    bool start(const CertificateFiles& files, const QString& chainFile = {}, quint16 port = 0,
        int timeoutMs = 10'000);
    void stop();

    quint16 port() const;
    // More s_server arguments for the next start (for example "-tls1" for a board of an old TLS version).
    QStringList extraArguments;
    // What the server printed, for failure messages.
    QString output() const;

private:
    std::unique_ptr<QProcess> process_;
    quint16 port_ = 0;
    QByteArray output_;
};

} // namespace tavren
