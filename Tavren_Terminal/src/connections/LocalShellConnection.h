#pragma once

#include "connections/TerminalConnection.h"

#include <QMetaObject>

namespace tavren {

class LocalShellClient;

// A LocalShellClient seen as a TerminalConnection.  The owner starts the shell with the client's own
// `connect`; the adapter takes over its callbacks.  The shell's exit is `onEnded` with its status, except
// for a shell hung up by `disconnect`, whose exit the owner asked for.
class LocalShellConnection final : public TerminalConnection {
public:
    explicit LocalShellConnection(LocalShellClient& client);
    ~LocalShellConnection() override;

    LocalShellConnection(const LocalShellConnection&) = delete;
    LocalShellConnection& operator=(const LocalShellConnection&) = delete;

    LocalShellClient& client() const { return client_; }

    bool isConnected() const override;
    void send(const QByteArray& bytes) override;
    // Sizes beyond the terminal's 16-bit fields are held at their limits.
    void resize(int columns, int rows) override;
    void disconnect() override;

private:
    LocalShellClient& client_;
    QMetaObject::Connection connectedChange_;
    bool hungUp_ = false;
};

} // namespace tavren
