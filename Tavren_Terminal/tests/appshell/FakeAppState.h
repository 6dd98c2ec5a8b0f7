/*
 * Answers the shell's questions from plain in-memory tables, so shell code can be tested without
 * real sessions. The calls that create or close a session write to the same tables the lookups
 * read, so a session is found from its creation until it is closed. Other calls leave a list
 * entry, flag or counter for the test to check.
 */
#pragma once

#include "shell/ui/AppShellState.h"

#include <QHash>
#include <QList>
#include <QString>

#include <map>
#include <tuple>

namespace tavren {

// An application state whose tables the test fills, recording what the shell asks of it.
class FakeAppState : public AppShellState {
public:
    QList<FavoriteSummary> favoriteList;
    std::map<Scene, QHash<QUuid, SessionFacts>> tables;
    // Favourite id → the forums session createForumsSession gives (absent: no stored login).
    QHash<QUuid, QUuid> forumsLogins;
    QList<std::pair<Scene, QUuid>> closed;
    QList<std::tuple<QUuid, QString, QString>> aimed;
    bool terminating = false;
    int terminations = 0;
    bool restoreRan = false;
    int restoreRuns = 0;
    // Windows the restore opens when it runs.
    QList<WindowRequest> restoreOpens;

    QList<FavoriteSummary> favorites() const override { return favoriteList; }
    std::optional<SessionFacts> session(Scene scene, const QUuid& id) const override
    {
        const auto table = tables.find(scene);
        if (table == tables.end() || !table->second.contains(id))
            return std::nullopt;
        return table->second.value(id);
    }
    QUuid createLocalTerminalSession() override
    {
        const QUuid id = QUuid::createUuid();
        tables[Scene::terminal].insert(id, SessionFacts {});
        return id;
    }
    // The call is recorded even when the id is unknown or already closed, so closing twice leaves
    // two entries.
    void closeSession(Scene scene, const QUuid& id) override
    {
        closed.append({ scene, id });
        tables[scene].remove(id);
    }
    // A favourite gets the same session id each time; asking again overwrites its facts and adds
    // no second session.
    std::optional<QUuid> createForumsSession(const QUuid& favoriteID) override
    {
        if (!forumsLogins.contains(favoriteID))
            return std::nullopt;
        const QUuid id = forumsLogins.value(favoriteID);
        tables[Scene::forums].insert(id, SessionFacts { favoriteID });
        return id;
    }
    void openForumsThread(const QUuid& sessionID, const QString& forum, const QString& thread) override
    {
        aimed.append({ sessionID, forum, thread });
    }
    bool isTerminating() const override { return terminating; }
    void handleTermination() override
    {
        terminating = true;
        ++terminations;
    }
    bool hasSessionRestoreRun() const override { return restoreRan; }
    // Each call is counted, but only the first opens windows. With two requests in restoreOpens
    // the first call returns 2 and a second returns 0, leaving restoreRuns at 2.
    int runSessionRestore(const OpenWindow& openWindow) override
    {
        ++restoreRuns;
        if (restoreRan)
            return 0;
        // Set before the callbacks, so one that asks for a restore again gets 0 and does not
        // recurse.
        restoreRan = true;
        for (const WindowRequest& each : restoreOpens)
            openWindow(each);
        return static_cast<int>(restoreOpens.size());
    }
};

} // namespace tavren
