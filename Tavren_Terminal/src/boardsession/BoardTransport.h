#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <string_view>

namespace tavren {

// The connection of a board session (chat, mail, forums) as the session sees it: a Telnet login in one of
// the marker front ends, then a pass-through byte stream once the TVP marker has gone by.  The real one
// is TelnetBoardTransport; tests put a scripted one in its place.
//
// Callbacks are called on the main thread, never from inside `connect`, `disconnect` or `send`.  After
// `disconnect()` or `clearCallbacks()` the current connection reports nothing more.  An owner may replace
// or clear a callback from inside one, so implementations call a copy.
class BoardTransport {
public:
    enum class FrontEnd { Chat, Mail, Forums };

    virtual ~BoardTransport() = default;

    std::function<void(const QByteArray&)> onDataReceived;
    std::function<void()> onReady; // the connection came up (TCP, or TLS with the certificate accepted)
    std::function<void()> onConnectionLost; // a connection that had come up ended
    std::function<void()> onConnectionFailed; // it ended before it came up
    // It ended before it came up because the board's certificate was refused, with the sentence that says
    // why and what to do.  Another attempt meets the same refusal until the stored certificates change, so
    // owners do not retry.  Without this callback such an end is reported as `onConnectionFailed`.
    std::function<void(const QString& sentence)> onCertificateRefused;
    // After a refusal: the stored certificates of that board changed (the user forgot the old one, or
    // changed what it must have), so an attempt now may be accepted.  Reported once per refusal.
    std::function<void()> onCertificateTrustChanged;

    void clearCallbacks()
    {
        onDataReceived = nullptr;
        onReady = nullptr;
        onConnectionLost = nullptr;
        onConnectionFailed = nullptr;
        onCertificateRefused = nullptr;
        onCertificateTrustChanged = nullptr;
    }

    // The login sent as NEW-ENVIRON USER and PASSWORD, and the terminal type that picks the front end.
    // Kept for every later `connect`.
    virtual void configure(FrontEnd frontEnd, const QString& username, const QString& password) = 0;
    // Closes any earlier connection and opens a new one; the outcome arrives through the callbacks.
    virtual void connect(const QString& host, quint16 port, bool usesTLS) = 0;
    // Closes without any callback.
    virtual void disconnect() = 0;
    // Closes and reports the loss, for an owner that found the stream broken.
    virtual void closeAsLost(std::string_view reason) = 0;
    // Sends as they are when connected; dropped otherwise.
    virtual void send(const QByteArray& bytes) = 0;
    virtual bool isConnected() const = 0;
    // Pass-through: set when the marker arrived, cleared before a new connection.
    virtual void setBinaryMode(bool on) = 0;
    // The board said the session is over: the close that follows is no loss.
    virtual void setSessionEndedCleanly() = 0;
};

} // namespace tavren
