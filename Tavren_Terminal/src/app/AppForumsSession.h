#pragma once

#include "favorites/Favorite.h"

#include <QObject>
#include <QUuid>

namespace tavren {

// What the application state needs of a forums session.  The forums session derives from it; tests use fakes.
// Main thread only.
class AppForumsSession : public QObject {
    Q_OBJECT

public:
    // A fresh id; not connected.
    explicit AppForumsSession(Favorite favorite, QObject* parent = nullptr);
    ~AppForumsSession() override;

    QUuid id() const { return id_; }
    const Favorite& favorite() const { return favorite_; }

    // Its Telnet connection is up.
    virtual bool isConnected() const = 0;
    // Started and on its way to the forums or there: neither refused, given up nor ended.
    virtual bool isConnecting() const { return false; }
    // A request for the board's forums reuses a live session rather than starting a second login.
    bool isLive() const { return isConnected() || isConnecting(); }
    // Starts the connection with automatic login in forums mode; returns at once.
    virtual void connect() = 0;
    // Ends the session as closed by the user.
    virtual void disconnect() = 0;

private:
    QUuid id_;
    Favorite favorite_;
};

} // namespace tavren
