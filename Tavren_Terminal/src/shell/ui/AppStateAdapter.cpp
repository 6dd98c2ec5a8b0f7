/*
 * Puts the application state behind the interface the windows use, translating scenes, ids and
 * session kinds into calls on one AppState. The adapter either refers to a state owned elsewhere
 * or, through makeStandard, also holds that state with the session factory and notifier link it
 * works over. Windows ask for facts by scene and id, and learn from two forwarded signals when to
 * ask again. Scenes without a session of their own are answered with nothing, and closing them has
 * no effect.
 */
#include "shell/ui/AppStateAdapter.h"

#include "app/AppState.h"
#include "app/ForumsThreadOpener.h"
#include "app/SessionRestore.h"
#include "connections/TelnetClient.h"
#include "home/ClosedDMStatusChat.h"
#include "notifications/ChatNotifier.h"
#include "notifications/ChatNotifierLinkAdapter.h"
#include "notifications/NotifierStatusNotifications.h"
#include "notifications/PushRegistrar.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"
#include "shell/ui/BoardSessionFactory.h"
#include "status/FavoriteStatusMonitor.h"

#include "TavrenANSI/view/SyncTermAudio.h"

namespace tavren {
namespace {

// Only the sound players are set here; the other services keep the defaults of the struct.
TerminalSession::Services terminalServices()
{
    TerminalSession::Services services;
    services.soundPlayers = SyncTermAudio::factory();
    return services;
}

// Builds the setup in two steps: a base set of services is chosen by whether the process's
// notifier is in use, then the chat service is replaced in either case. The setup keeps a pointer
// to `defaults`, so the settings must outlive the monitor made from it.
FavoriteStatusMonitor::Setup statusSetup(Defaults& defaults, bool usesProcessNotifier)
{
    FavoriteStatusMonitor::Setup setup;
    setup.defaults = &defaults;
    setup.services
        = usesProcessNotifier ? NotifierStatusNotifications::statusServices() : StatusServices::standard();
    // A conversation closed in the home window's chat tab stays closed for the chat window and the tab.
    setup.services.chat = std::make_shared<ClosedDMStatusChat>(defaults);
    return setup;
}

} // namespace

// Members go in reverse order: the state and its sessions before the factories and the link they use.
struct AppStateAdapter::Owned {
    // Without the process's notifier the link stays null, and that null reaches the session
    // factory below, which then makes sessions that report nothing to it.
    explicit Owned(bool usesProcessNotifier)
        : notifierLink(
            usesProcessNotifier ? std::make_unique<ChatNotifierLinkAdapter>(ChatNotifier::shared()) : nullptr)
    {
    }

    std::unique_ptr<ChatNotifierLinkAdapter> notifierLink;
    // This initializer reads `notifierLink`, so it must stay declared after it: members are
    // initialized in declaration order, and swapping the two would read a pointer not yet
    // constructed.
    BoardSessionFactory sessions { notifierLink.get(), terminalServices() };
    std::unique_ptr<AppState> state;
};

namespace {

// The switch has no default, so a compiler can warn when a new kind is not handled. The return
// after it serves only a value outside the enumeration.
Scene sceneFor(SessionRestore::WindowKind kind)
{
    switch (kind) {
    case SessionRestore::WindowKind::terminal:
        return Scene::terminal;
    case SessionRestore::WindowKind::chat:
        return Scene::chat;
    case SessionRestore::WindowKind::mail:
        return Scene::mail;
    case SessionRestore::WindowKind::forums:
        return Scene::forums;
    }
    return Scene::terminal;
}

// The three board session types share this, as each has a favourite it can name directly.
// `isClubOrGame` is left at false, since only terminal sessions can set it.
template <typename Session> std::optional<SessionFacts> boardSessionFacts(Session* session)
{
    if (!session)
        return std::nullopt;
    return SessionFacts { session->favorite().id };
}

} // namespace

AppStateAdapter::AppStateAdapter(AppState& state, QObject* parent)
    : AppShellState(parent)
    , state_(state)
{
    connect(
        &state_.favoritesStore(), &FavoritesStore::favoritesChanged, this, &AppShellState::favoritesChanged);
    // The four table signals become one that does not say which table changed, so a listener has
    // to look up its own session again with `session()`.
    for (auto tableChanged : { &AppState::terminalSessionsChanged, &AppState::chatSessionsChanged,
             &AppState::mailSessionsChanged, &AppState::forumsSessionsChanged })
        connect(&state_, tableChanged, this, &AppShellState::sessionsChanged);
}

// Delegates first so that the connections are made, then takes ownership. Moving the pointer does
// not move the AppState itself, so the `state_` reference bound earlier stays valid.
AppStateAdapter::AppStateAdapter(std::unique_ptr<Owned> owned, AppState& state)
    : AppStateAdapter(state)
{
    owned_ = std::move(owned);
}

// Defined here because destroying `owned_` needs the complete Owned type, which the header only
// declares.
AppStateAdapter::~AppStateAdapter() = default;

std::unique_ptr<AppStateAdapter> AppStateAdapter::makeStandard(Defaults& defaults)
{
    // The process's notifier works over the standard settings; a state over settings of its own (a test's)
    // neither notifies nor touches the desktop's notification server.
    const bool usesProcessNotifier = &defaults == &Defaults::standard();
    // Owned comes first because the state built below is given the address of its session factory,
    // which must already exist and stay put.
    auto owned = std::make_unique<Owned>(usesProcessNotifier);
    // A deleted board's push handle is dropped at the relay too, not only in the push store.
    PushForgetting::setStandard(&PushRegistrar::shared());
    FavoritesStore::Services favorites = FavoritesStore::standardServices();
    favorites.defaults = &defaults;
    owned->state = std::make_unique<AppState>(AppState::Services {
        &defaults,
        favorites,
        std::make_unique<FavoriteStatusMonitor>(statusSetup(defaults, usesProcessNotifier)),
        &owned->sessions,
        &Scheduler::system(),
    });
    // The reference is taken before the call because the order in which arguments are evaluated is
    // unspecified: `*owned->state` beside `std::move(owned)` could go through a pointer already
    // emptied.
    AppState& state = *owned->state;
    // Uses `new` because the constructor is private, which `std::make_unique` cannot reach.
    return std::unique_ptr<AppStateAdapter>(new AppStateAdapter(std::move(owned), state));
}

QList<FavoriteSummary> AppStateAdapter::favorites() const
{
    QList<FavoriteSummary> summaries;
    for (const Favorite& each : state_.favoritesStore().favorites())
        summaries.append({ each.id, each.name, each.host, each.isTavren });
    return summaries;
}

std::optional<SessionFacts> AppStateAdapter::session(Scene scene, const QUuid& id) const
{
    switch (scene) {
    case Scene::terminal: {
        AppTerminalSession* session = state_.terminalSession(id);
        if (!session)
            return std::nullopt;
        // The favourite stays absent for a session without one, so a caller must tell two cases
        // apart: no facts at all means no such session, while facts without a favourite mean a
        // live local shell.
        SessionFacts facts;
        if (session->favorite())
            facts.favoriteID = session->favorite()->id;
        facts.isClubOrGame
            = session->telnetClient().isClubOnly || session->telnetClient().gameLaunch.has_value();
        return facts;
    }
    case Scene::chat:
        return boardSessionFacts(state_.chatSession(id));
    case Scene::mail:
        return boardSessionFacts(state_.mailSession(id));
    case Scene::forums:
        return boardSessionFacts(state_.forumsSession(id));
    case Scene::favorites:
    case Scene::settings:
    case Scene::softwareUpdate:
        break;
    }
    return std::nullopt;
}

QUuid AppStateAdapter::createLocalTerminalSession()
{
    return state_.createLocalTerminalSession();
}

void AppStateAdapter::closeSession(Scene scene, const QUuid& id)
{
    switch (scene) {
    case Scene::terminal:
        state_.closeTerminalSession(id);
        break;
    case Scene::chat:
        state_.closeChatSession(id);
        break;
    case Scene::mail:
        state_.closeMailSession(id);
        break;
    case Scene::forums:
        state_.closeForumsSession(id);
        break;
    case Scene::favorites:
    case Scene::settings:
    case Scene::softwareUpdate:
        break;
    }
}

std::optional<QUuid> AppStateAdapter::createForumsSession(const QUuid& favoriteID)
{
    const std::optional<Favorite> favorite = state_.favoritesStore().favorite(favoriteID);
    // An id that no longer matches a favourite ends here, before any session is made.
    if (!favorite)
        return std::nullopt;
    return state_.createForumsSession(*favorite);
}

void AppStateAdapter::openForumsThread(const QUuid& sessionID, const QString& forum, const QString& thread)
{
    // The cast gives null both for an unknown session and for one that does not implement
    // ForumsThreadOpener, so in either case the request is dropped silently.
    if (auto* opener = dynamic_cast<ForumsThreadOpener*>(state_.forumsSession(sessionID)))
        opener->open(forum, thread);
}

bool AppStateAdapter::isTerminating() const
{
    return state_.terminatingFlag();
}

void AppStateAdapter::handleTermination()
{
    // The state reacts to the application's end by itself; this only covers an end it did not see.
    if (!state_.terminatingFlag())
        state_.handleTermination();
}

bool AppStateAdapter::hasSessionRestoreRun() const
{
    // The answer comes from SessionRestore and not from `state_`, so it is not tied to this
    // adapter's own state.
    return SessionRestore::hasRun();
}

int AppStateAdapter::runSessionRestore(const OpenWindow& openWindow)
{
    // The lambda holds its own copy of `openWindow` and turns each restored kind into a scene, so
    // a chat session is requested as `{ Scene::chat, sessionID }`.
    return SessionRestore::run(state_, [openWindow](SessionRestore::WindowKind kind, const QUuid& sessionID) {
        openWindow({ sceneFor(kind), sessionID });
    });
}

} // namespace tavren
