#pragma once

#include <QByteArray>

namespace tavren {

// The part of a terminal session's connection that a ZMODEM transfer uses.  The terminal session owns the
// connection and implements this; when its write queue runs empty while a transfer is current, it calls
// the transfer's `writeQueueDrained()`, so that a sender streams no faster than the connection takes bytes.
class ZmodemConnection {
public:
    virtual ~ZmodemConnection() = default;

    // Queues the bytes for the board, unchanged (frames come escaped as the protocol needs).
    virtual void sendBytes(const QByteArray& bytes) = 0;
    // True when everything sent so far has left the write queue.
    virtual bool isWriteQueueDrained() const = 0;
};

} // namespace tavren
