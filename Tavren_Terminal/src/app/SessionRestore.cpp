/*
 * Reopens the sessions named in the application state's restore lists, at most once until the flag
 * is reset. `run` takes the lists, `resolve` narrows each to stored favourites with a saved login,
 * and a session is created before `openWindow` gets its id. The kinds go in a fixed order:
 * terminal, chat, mail, forums.
 */
#include "app/SessionRestore.h"

#include "app/AppState.h"

#include "TavrenANSI/Log.h"

namespace tavren {

namespace {

bool restored = false;

// The stored favourites of the ids, in order, that have a login in the keyring; the others are dropped.
QList<Favorite> resolve(AppState& appState, const QList<QUuid>& ids)
{
    QList<Favorite> favorites;
    for (const QUuid& id : ids) {
        const std::optional<Favorite> favorite = appState.favoritesStore().favorite(id);
        if (favorite && appState.hasSavedCredentials(*favorite))
            favorites << *favorite;
    }
    return favorites;
}

// A leading `@` marks a direct conversation: `@sysop` sets `dmOnConnect` to `sysop`, while `lobby`
// goes to `joinRoomOnConnect` unchanged.
void applyTarget(AppChatSession& session, const QString& target)
{
    if (target.startsWith(u'@'))
        session.dmOnConnect = target.mid(1);
    else
        session.joinRoomOnConnect = target;
}

} // namespace

bool SessionRestore::hasRun()
{
    return restored;
}

void SessionRestore::resetForTesting()
{
    restored = false;
}

int SessionRestore::run(AppState& appState, const OpenWindow& openWindow)
{
    if (restored)
        return 0;
    // Set before any work, so a nested call from `openWindow` returns 0 and a run with empty lists
    // still counts.
    restored = true;

    const AppState::RestoreLists lists = appState.takeRestoreLists();
    Log::debug([&] {
        return "[SessionRestore] Restoring " + std::to_string(lists.terminal.size()) + " terminal, "
            + std::to_string(lists.chat.size()) + " chat, " + std::to_string(lists.mail.size()) + " mail, "
            + std::to_string(lists.forums.size()) + " forums session(s)";
    });

    int opened = 0;
    for (const Favorite& favorite : resolve(appState, lists.terminal)) {
        openWindow(WindowKind::terminal, appState.createTerminalSession(favorite));
        ++opened;
    }
    for (const Favorite& favorite : resolve(appState, lists.chat)) {
        const std::optional<QUuid> id = appState.createChatSession(favorite);
        // A session that could not be made gets no window and is not counted.
        if (!id)
            continue;
        const auto target = lists.chatTargets.constFind(favorite.id);
        AppChatSession* session = appState.chatSession(*id);
        // The target takes effect on connecting, so it must be in place before the window opens.
        if (target != lists.chatTargets.constEnd() && session)
            applyTarget(*session, *target);
        openWindow(WindowKind::chat, *id);
        ++opened;
    }
    for (const Favorite& favorite : resolve(appState, lists.mail)) {
        if (const std::optional<QUuid> id = appState.createMailSession(favorite)) {
            openWindow(WindowKind::mail, *id);
            ++opened;
        }
    }
    for (const Favorite& favorite : resolve(appState, lists.forums)) {
        if (const std::optional<QUuid> id = appState.createForumsSession(favorite)) {
            openWindow(WindowKind::forums, *id);
            ++opened;
        }
    }
    return opened;
}

} // namespace tavren
