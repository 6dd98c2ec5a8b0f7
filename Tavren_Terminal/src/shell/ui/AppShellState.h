#pragma once

#include "shell/ui/FavoriteSummary.h"
#include "shell/ui/Scene.h"
#include "shell/ui/WindowRequest.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

class AppState;

// What a window of a live session needs to know of it.
struct SessionFacts {
    // Absent for a local shell started without a favourite.
    std::optional<QUuid> favoriteID;
    // A terminal whose Telnet client is club-only or has a game launch.
    bool isClubOrGame = false;
};

// The application state as the windows, menus and links use it: the favourites, the four session tables and
// the session restore.  The application's implementation is `AppStateAdapter`; tests give a fake.
class AppShellState : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QList<FavoriteSummary> favorites() const = 0;
    // The application state behind it, for the windows that act on favourites and sessions directly; none
    // for a state that only plays the shell's part (the favourites window then shows its placeholder).
    virtual AppState* appState() { return nullptr; }

    // The live session of a session scene, absent when the table has no such id.
    virtual std::optional<SessionFacts> session(Scene scene, const QUuid& id) const = 0;
    virtual QUuid createLocalTerminalSession() = 0;
    virtual void closeSession(Scene scene, const QUuid& id) = 0;

    // The board's forums session, reused or created with the stored login; absent without a login.
    virtual std::optional<QUuid> createForumsSession(const QUuid& favoriteID) = 0;
    // Points the session at a thread now, or once it is connected.
    virtual void openForumsThread(const QUuid& sessionID, const QString& forum, const QString& thread) = 0;

    // The state's own flag, set when the application will terminate.
    virtual bool isTerminating() const = 0;
    virtual void handleTermination() = 0;

    virtual bool hasSessionRestoreRun() const = 0;
    // Brings back the sessions of the last quit and opens their windows; the number of windows opened.
    virtual int runSessionRestore(const OpenWindow& openWindow) = 0;

signals:
    void favoritesChanged();
    // One of the four session tables changed.
    void sessionsChanged();
};

} // namespace tavren
