#pragma once

#include "app/ui/AppShellState.h"

#include <QHash>

#include <map>
#include <memory>

namespace tavren {

class Defaults;
class FavoritesStore;

// The application state until the session tables exist: it lists the stored favourites, keeps
// local shells as bare entries so that their windows open and close, and has no chat, mail or forums sessions
// to offer, so links end at the favourites window.  Restore has nothing to bring back.
class StandInAppState : public AppShellState {
    Q_OBJECT

public:
    // The favourites store over `defaults` (with the standard settings, the store's standard services).
    explicit StandInAppState(Defaults& defaults, QObject* parent = nullptr);
    explicit StandInAppState(std::unique_ptr<FavoritesStore> store, QObject* parent = nullptr);
    ~StandInAppState() override;

    QList<FavoriteSummary> favorites() const override;
    std::optional<SessionFacts> session(Scene scene, const QUuid& id) const override;
    QUuid createLocalTerminalSession() override;
    void closeSession(Scene scene, const QUuid& id) override;
    std::optional<QUuid> createForumsSession(const QUuid& favoriteID) override;
    void openForumsThread(const QUuid& sessionID, const QString& forum, const QString& thread) override;
    bool isTerminating() const override;
    void handleTermination() override;
    bool hasSessionRestoreRun() const override;
    int runSessionRestore(const OpenWindow& openWindow) override;

    FavoritesStore& favoritesStore() { return *store_; }

private:
    std::unique_ptr<FavoritesStore> store_;
    std::map<Scene, QHash<QUuid, SessionFacts>> sessions_;
    bool terminating_ = false;
    bool restoreRan_ = false;
};

} // namespace tavren
