#pragma once

#include "connections/TerminalConnection.h"

#include <QMetaObject>

namespace tavren {

class TelnetClient;

// A TelnetClient seen as a TerminalConnection.  The client stays the owner's: the owner connects it,
// sets its login and mode fields, and marks `sessionEndedCleanly` when the board says goodbye, which
// turns the close that follows into `onEnded`.  The adapter takes over the client's callbacks.
class TelnetConnection final : public TerminalConnection {
public:
    explicit TelnetConnection(TelnetClient& client);
    ~TelnetConnection() override;

    TelnetConnection(const TelnetConnection&) = delete;
    TelnetConnection& operator=(const TelnetConnection&) = delete;

    TelnetClient& client() const { return client_; }

    bool isConnected() const override;
    void send(const QByteArray& bytes) override;
    // Keeps the size that NAWS reports and sends it at once when the board has asked for it.
    void resize(int columns, int rows) override;
    void disconnect() override;

private:
    void connectedChanged(bool connected);

    TelnetClient& client_;
    QMetaObject::Connection connectedChange_;
    bool closing_ = false;
};

} // namespace tavren
