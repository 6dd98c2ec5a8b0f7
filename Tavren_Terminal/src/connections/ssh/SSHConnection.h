#pragma once

#include "connections/TerminalConnection.h"

#include <QMetaObject>

namespace tavren {

class SSHClient;

// An SSHClient seen as a TerminalConnection.  The owner connects the client; the adapter takes over its
// callbacks.  A channel the server closes cleanly (the shell exited) is `onEnded`.
class SSHConnection final : public TerminalConnection {
public:
    explicit SSHConnection(SSHClient& client);
    ~SSHConnection() override;

    SSHConnection(const SSHConnection&) = delete;
    SSHConnection& operator=(const SSHConnection&) = delete;

    SSHClient& client() const { return client_; }

    bool isConnected() const override;
    void send(const QByteArray& bytes) override;
    void resize(int columns, int rows) override;
    void disconnect() override;

private:
    void connectedChanged(bool connected);

    SSHClient& client_;
    QMetaObject::Connection connectedChange_;
    bool closing_ = false;
};

} // namespace tavren
