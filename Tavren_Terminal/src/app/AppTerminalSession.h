#pragma once

#include "favorites/Favorite.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace tavren {

class LocalShellClient;
class SyncTermAPC;
class TelnetClient;

// What the application state needs of a terminal session: its identity, its board, its connection clients
// and a way to end it.  The terminal session derives from it; tests use fakes.  Made by a `SessionFactory`,
// not connected until its window connects it.  Main thread only.
class AppTerminalSession : public QObject {
    Q_OBJECT

public:
    // A fresh id; `favorite` is absent for a new local shell.
    explicit AppTerminalSession(std::optional<Favorite> favorite, QObject* parent = nullptr);
    ~AppTerminalSession() override;

    QUuid id() const { return id_; }
    const std::optional<Favorite>& favorite() const { return favorite_; }

    // Present for every session; its club and game settings say what kind of window this is.
    virtual TelnetClient& telnetClient() = 0;
    // Present only when the session runs a local shell.
    virtual LocalShellClient* localShellClient() = 0;
    virtual SyncTermAPC& syncTermAPC() = 0;
    // Ends the session as closed by the user (a local shell is hung up).
    virtual void disconnect() = 0;

    // Called on the main thread once the board has been confirmed as a Tavren board: it asked for NEW-ENVIRON
    // and answered the status-only terminal type as one.  A request for NEW-ENVIRON alone never calls it.
    // Whoever sets it may chain an action that was already there.
    std::function<void()> onTavrenConfirmed;
    // Called on the main thread when a board that asked for NEW-ENVIRON answered as an ordinary board, so
    // that the answer can be kept and the board not asked again.
    std::function<void()> onNotTavren;

private:
    QUuid id_;
    std::optional<Favorite> favorite_;
};

} // namespace tavren
