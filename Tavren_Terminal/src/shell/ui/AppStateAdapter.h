#pragma once

#include "shell/ui/AppShellState.h"

#include <memory>

namespace tavren {

class AppState;
class Defaults;
class SessionFactory;

// The application state as the windows use it.  The standard state holds the real terminal, chat, mail and
// forums sessions and the real board status monitor.
class AppStateAdapter : public AppShellState {
    Q_OBJECT

public:
    // Over a state that someone else owns.
    explicit AppStateAdapter(AppState& state, QObject* parent = nullptr);
    ~AppStateAdapter() override;

    // The application's own state over the standard settings, keyring and scheduler.
    static std::unique_ptr<AppStateAdapter> makeStandard(Defaults& defaults);

    AppState* appState() override { return &state_; }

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

private:
    struct Owned;
    AppStateAdapter(std::unique_ptr<Owned> owned, AppState& state);

    std::unique_ptr<Owned> owned_;
    AppState& state_;
};

} // namespace tavren
