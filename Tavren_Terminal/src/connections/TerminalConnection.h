#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace tavren {

// What a terminal session needs of its connection, whichever kind it is (Telnet, SSH, a local shell,
// or a fake one in tests).  Each client keeps its own connect call and its own callbacks; an adapter
// turns them into these five events, all delivered on the thread that owns the client.
//
// After `disconnect()` no event follows until the client is connected again: the owner that asked for
// the end already knows of it.
class TerminalConnection {
public:
    virtual ~TerminalConnection() = default;

    // Bytes from the other end, in order.
    std::function<void(const QByteArray& bytes)> onData;
    // The connection is up: from now on `send` reaches the other end.
    std::function<void()> onConnected;
    // It never came up.  `reason` is a line for the user, or empty when the client has already shown
    // one in the data.
    std::function<void(const QString& reason)> onFailed;
    // It had come up and broke without the other end ending the session.
    std::function<void()> onLost;
    // The other end ended the session (a board said goodbye, a shell exited).  The exit status is known
    // for a local program: its exit code, or 128 + the signal that killed it.
    std::function<void(std::optional<int> exitStatus)> onEnded;

    virtual bool isConnected() const = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // The terminal's size in character cells.
    virtual void resize(int columns, int rows) = 0;
    virtual void disconnect() = 0;

protected:
    void deliverData(const QByteArray& bytes) const
    {
        if (onData)
            onData(bytes);
    }
    void deliverConnected() const
    {
        if (onConnected)
            onConnected();
    }
    void deliverFailed(const QString& reason) const
    {
        if (onFailed)
            onFailed(reason);
    }
    void deliverLost() const
    {
        if (onLost)
            onLost();
    }
    void deliverEnded(std::optional<int> exitStatus) const
    {
        if (onEnded)
            onEnded(exitStatus);
    }
};

} // namespace tavren
