#pragma once

#include "favorites/Favorite.h"
#include "home/InboxLists.h"
#include "mail/MailTarget.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <chrono>
#include <functional>

namespace tavren {

class AppState;
class MailSession;
class Scheduler;

// The mail sessions behind the inbox tab's row actions.  A row action on a board without an open session
// starts a background one, which ends once no row action has used it for a minute.  The frame owns this
// object, not the tab: the tab's view is made afresh whenever it is selected, and a pending close kept in
// it would be lost with it, leaving a logged-in session open until quit.
//
// Main thread only.  The minute runs on the given scheduler, a manual one in tests.
class HomeMailSessions : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds idleClose { 60 };

    // `endMail` ends a session the way the home window's actions do.
    HomeMailSessions(AppState& state, std::function<void(const QUuid&)> endMail,
        Scheduler* scheduler = nullptr, QObject* parent = nullptr);
    // Background sessions still waiting for their close end with the window, unless the application is
    // terminating (then the process ends them).
    ~HomeMailSessions() override;

    // The board's mail session in the application state, if any (the first found).
    MailSession* existingSession(const QUuid& favoriteID) const;
    // A session to act on for a row action: the board's connected or background session, else a new
    // background one with the saved login; none without a login.  Each call moves the idle close of the
    // board to a minute from now.
    MailSession* backgroundSession(const Favorite& favorite);
    // The call a minute after each use: ends the session when no later use moved the date and it is still a
    // background session.  One the user took over in the mail window stays, and so does its date.
    void closeIfIdle(const QUuid& favoriteID, const QUuid& sessionID);

    // The message row's target of one recent mail entry.
    MailTarget mailTarget(const home::RecentMail& entry);

    // By favourite: the time of the last row action that asked for a session.
    const QHash<QUuid, QDateTime>& lastAction() const { return lastAction_; }

private:
    void scheduleIdleClose(const QUuid& favoriteID, const QUuid& sessionID);

    QPointer<AppState> state_;
    std::function<void(const QUuid&)> endMail_;
    Scheduler& scheduler_;
    QHash<QUuid, QDateTime> lastAction_;
    QHash<QUuid, QUuid> started_; // by favourite: the session the pending close is for
};

} // namespace tavren
