#pragma once

#include "favorites/Favorite.h"

#include <QObject>
#include <QUuid>

namespace tavren {

// What the application state needs of a mail session.  The mail session derives from it; tests use fakes.
// Main thread only.
class AppMailSession : public QObject {
    Q_OBJECT

public:
    // A fresh id; not connected.
    explicit AppMailSession(Favorite favorite, QObject* parent = nullptr);
    ~AppMailSession() override;

    QUuid id() const { return id_; }
    const Favorite& favorite() const { return favorite_; }

    // Its Telnet connection is up.
    virtual bool isConnected() const = 0;
    // Starts the connection with automatic login in mail mode; returns at once.
    virtual void connect() = 0;
    // Ends the session as closed by the user.
    virtual void disconnect() = 0;

    // Made for the home window's mail actions, without a mail window; never saved for restore.
    bool isBackground = false;

private:
    QUuid id_;
    Favorite favorite_;
};

} // namespace tavren
