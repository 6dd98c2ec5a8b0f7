/*
 * Serves the shell's requests from a favourites store and an in-memory table of sessions per
 * scene. Local terminal sessions are the one kind created here; they live as default
 * `SessionFacts` until `closeSession` removes them. Termination and restore are plain flags that,
 * once set, stay set for the object's life.
 */
#include "app/ui/StandInAppState.h"

#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "platform/Defaults.h"

namespace tavren {

namespace {

std::unique_ptr<FavoritesStore> storeOver(Defaults& defaults)
{
    // Compared by address: the standard settings object selects the one-argument store, while
    // another one is passed in explicitly for both settings services.
    if (&defaults == &Defaults::standard())
        return std::make_unique<FavoritesStore>(FavoritesStore::standardStorageKey);
    return std::make_unique<FavoritesStore>(FavoritesStore::standardStorageKey,
        FavoritesStore::Services { &defaults, &defaults, &PushForgetting::standard() });
}

} // namespace

StandInAppState::StandInAppState(Defaults& defaults, QObject* parent)
    : StandInAppState(storeOver(defaults), parent)
{
}

StandInAppState::StandInAppState(std::unique_ptr<FavoritesStore> store, QObject* parent)
    : AppShellState(parent)
    , store_(std::move(store))
{
    // Signal to signal: a change in the store is re-emitted as this object's own
    // `favoritesChanged`.
    connect(store_.get(), &FavoritesStore::favoritesChanged, this, &AppShellState::favoritesChanged);
}

// Defined here because the header only forward-declares `FavoritesStore`, and destroying `store_`
// needs the complete type.
StandInAppState::~StandInAppState() = default;

QList<FavoriteSummary> StandInAppState::favorites() const
{
    QList<FavoriteSummary> summaries;
    for (const Favorite& each : store_->favorites())
        summaries.append({ each.id, each.name, each.host, each.isTavren });
    return summaries;
}

std::optional<SessionFacts> StandInAppState::session(Scene scene, const QUuid& id) const
{
    // Looked up with `find`, since `operator[]` would insert an empty table and cannot be used in
    // a const method.
    const auto table = sessions_.find(scene);
    if (table == sessions_.end())
        return std::nullopt;
    const auto found = table->second.constFind(id);
    if (found == table->second.constEnd())
        return std::nullopt;
    return *found;
}

QUuid StandInAppState::createLocalTerminalSession()
{
    const QUuid id = QUuid::createUuid();
    sessions_[Scene::terminal].insert(id, SessionFacts {});
    return id;
}

void StandInAppState::closeSession(Scene scene, const QUuid& id)
{
    sessions_[scene].remove(id);
}

std::optional<QUuid> StandInAppState::createForumsSession(const QUuid&)
{
    return std::nullopt;
}

void StandInAppState::openForumsThread(const QUuid&, const QString&, const QString&) { }

bool StandInAppState::isTerminating() const
{
    return terminating_;
}

void StandInAppState::handleTermination()
{
    terminating_ = true;
}

bool StandInAppState::hasSessionRestoreRun() const
{
    return restoreRan_;
}

int StandInAppState::runSessionRestore(const OpenWindow&)
{
    restoreRan_ = true;
    return 0;
}

} // namespace tavren
