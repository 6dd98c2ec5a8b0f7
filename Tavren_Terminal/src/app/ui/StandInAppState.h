#pragma once

#include "app/ui/AppShellState.h"

#include <QHash>

#include <map>

namespace tavren {

class Defaults;

// The application state until the session tables exist: it lists the stored favourites (read only), keeps
// local shells as bare entries so that their windows open and close, and has no chat, mail or forums sessions
// to offer, so links end at the favourites window.  Restore has nothing to bring back.
class StandInAppState : public AppShellState {
    Q_OBJECT

public:
    static constexpr const char* favoritesKey = "com.tavren.client.favorites";

    explicit StandInAppState(Defaults& defaults, QObject* parent = nullptr);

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

    // The favourites as stored: a JSON array of records; anything unreadable gives an empty list.
    static QList<FavoriteSummary> parseFavorites(const QByteArray& json);

private:
    Defaults& defaults_;
    std::map<Scene, QHash<QUuid, SessionFacts>> sessions_;
    bool terminating_ = false;
    bool restoreRan_ = false;
};

} // namespace tavren
