/*
 * Turns the actions of the favorites board into sessions, login sheets and windows. boardActions
 * hands out closures over the model; these lead to a session made by AppState and a window opened
 * through a hook, or, when a needed login is missing, to a remembered favorite and sheetRequested.
 * A sheet answers through saveLoginThenOpen, logInToTerminal or the registration calls, and
 * sheetDismissed then clears its state. For chat, mail and forums an outcome record links these
 * steps, so that a cancelled login can take back the view mark set when the user asked for the
 * window.
 */
#include "shell/FavoritesWindowModel.h"

#include "app/AppState.h"
#include "connections/KeychainHelper.h"
#include "connections/TelnetClient.h"
#include "connections/ssh/SSHKeyStore.h"
#include "favorites/FrontEndTargets.h"

#include <QPointer>

namespace tavren {

namespace {

// Status monitoring knows forums as its messages view, so marks for forums have to be set and
// removed through this mapping. The return after the switch only serves a value outside the
// enumeration.
StatusMonitoring::View viewOf(FrontEndPurpose purpose)
{
    switch (purpose) {
    case FrontEndPurpose::chat:
        return StatusMonitoring::View::chat;
    case FrontEndPurpose::mail:
        return StatusMonitoring::View::mail;
    case FrontEndPurpose::forums:
        return StatusMonitoring::View::messages;
    }
    return StatusMonitoring::View::chat;
}

FavoritesWindowModel::Sheet sheetOf(FrontEndPurpose purpose)
{
    switch (purpose) {
    case FrontEndPurpose::chat:
        return FavoritesWindowModel::Sheet::chatLogin;
    case FrontEndPurpose::mail:
        return FavoritesWindowModel::Sheet::mailLogin;
    case FrontEndPurpose::forums:
        return FavoritesWindowModel::Sheet::forumsLogin;
    }
    return FavoritesWindowModel::Sheet::chatLogin;
}

// Quick connect, terminal login and registration belong to no front end. The empty result lets
// sheetDismissed skip the outcome handling for them.
std::optional<FrontEndPurpose> purposeOf(FavoritesWindowModel::Sheet sheet)
{
    switch (sheet) {
    case FavoritesWindowModel::Sheet::chatLogin:
        return FrontEndPurpose::chat;
    case FavoritesWindowModel::Sheet::mailLogin:
        return FrontEndPurpose::mail;
    case FavoritesWindowModel::Sheet::forumsLogin:
        return FrontEndPurpose::forums;
    default:
        return std::nullopt;
    }
}

} // namespace

FavoritesWindowModel::FavoritesWindowModel(AppState& state, Hooks hooks, QObject* parent)
    : QObject(parent)
    , state_(state)
    , hooks_(std::move(hooks))
{
    // The window hooks may be left empty and are tested before they are called. This one gets a
    // default instead, because sshTerminal calls it without a test.
    if (!hooks_.hasLoginKey)
        hooks_.hasLoginKey = [] { return SSHKeyStore::hasLoginKey(); };
}

FavoritesWindowModel::~FavoritesWindowModel() = default;

BoardActions FavoritesWindowModel::boardActions()
{
    QPointer<FavoritesWindowModel> self(this);
    // The closures outlive nothing of the window: once it is gone they do nothing.
    auto guarded = [self](auto body) {
        // The model is tested at the time of the call, not when the closure is made, so the board
        // may keep these actions longer than the model lives.
        return [self, body](auto&&... arguments) {
            if (self)
                body(*self, arguments...);
        };
    };
    BoardActions actions;
    actions.terminal
        = guarded([](FavoritesWindowModel& m, const Favorite& f) { m.terminalWithLoginCheck(f); });
    // Passing false for autoLogin makes startTerminalWith clear the login of the new session, so
    // this connects without one even when a login is stored.
    actions.terminalWithoutLogin = guarded(
        [](FavoritesWindowModel& m, const Favorite& f) { m.startTerminal(f, false, std::nullopt, false); });
    actions.mail = guarded([](FavoritesWindowModel& m, const Favorite& f) { m.openMail(f); });
    actions.chat = guarded([](FavoritesWindowModel& m, const Favorite& f) { m.openChat(f); });
    actions.forums = guarded([](FavoritesWindowModel& m, const Favorite& f) { m.openForums(f); });
    actions.club = guarded(
        [](FavoritesWindowModel& m, const Favorite& f) { m.terminalIfLoginStored(f, true, std::nullopt); });
    actions.game = guarded([](FavoritesWindowModel& m, const Favorite& f, const QString& launch) {
        m.terminalIfLoginStored(f, false, launch);
    });
    actions.edit = guarded([](FavoritesWindowModel& m, const Favorite& f) {
        if (!m.hooks_.presentEditor)
            return;
        // The editor may report back long after this call, so its callback needs a guard of its
        // own; the reference m is only good during the call.
        QPointer<FavoritesWindowModel> model(&m);
        m.hooks_.presentEditor(f, [model](const Favorite& saved) {
            if (model)
                model->state_.favoritesStore().update(saved);
        });
    });
    actions.remove
        = guarded([](FavoritesWindowModel& m, const Favorite& f) { m.state_.favoritesStore().remove(f); });
    actions.settings = guarded([](FavoritesWindowModel& m) {
        if (m.hooks_.openSettings)
            m.hooks_.openSettings();
    });
    actions.add = guarded([](FavoritesWindowModel& m) {
        if (!m.hooks_.presentEditor)
            return;
        QPointer<FavoritesWindowModel> model(&m);
        m.hooks_.presentEditor(std::nullopt, [model](const Favorite& saved) {
            if (model)
                model->state_.favoritesStore().add(saved);
        });
    });
    // Quick connect has no favorite to remember, so a flag stands in for it and the signal is
    // emitted here instead of through raise.
    actions.quickConnect = guarded([](FavoritesWindowModel& m) {
        m.showingQuickConnect_ = true;
        emit m.sheetRequested(Sheet::quickConnect);
    });
    actions.refresh = guarded([](FavoritesWindowModel& m) { m.refreshStatuses(); });
    // The actions that return a value can't use guarded, which drops results. They test the model
    // themselves and answer false or nothing once it is gone.
    actions.hasCredentials
        = [self](const Favorite& f) { return self && self->state_.hasSavedCredentials(f); };
    actions.mailSession = [self](const Favorite& f, const std::optional<BoardActions::MailReference>& open) {
        return self ? self->mailSession(f, open) : std::nullopt;
    };
    actions.chatSession = [self](const Favorite& f, const std::optional<QString>& room,
                              const std::optional<QString>& person) {
        return self ? self->chatSession(f, room, person) : std::nullopt;
    };
    actions.forumsSession = [self](const Favorite& f) -> std::optional<QUuid> {
        return self ? self->forumsInHome(f) : std::nullopt;
    };
    actions.endMail
        = guarded([](FavoritesWindowModel& m, const QUuid& id) { m.state_.closeMailSession(id); });
    actions.endChat
        = guarded([](FavoritesWindowModel& m, const QUuid& id) { m.state_.closeChatSession(id); });
    actions.endForums
        = guarded([](FavoritesWindowModel& m, const QUuid& id) { m.state_.closeForumsSession(id); });
    return actions;
}

std::optional<Favorite> FavoritesWindowModel::sheetFavorite(Sheet sheet) const
{
    switch (sheet) {
    case Sheet::quickConnect:
        return std::nullopt;
    case Sheet::chatLogin:
        return chatLoginFavorite_;
    case Sheet::mailLogin:
        return mailLoginFavorite_;
    case Sheet::forumsLogin:
        return forumsLoginFavorite_;
    case Sheet::terminalLogin:
        return terminalLoginFavorite_;
    case Sheet::registration:
        return registerFavorite_;
    }
    return std::nullopt;
}

bool FavoritesWindowModel::isShowing(Sheet sheet) const
{
    // sheetFavorite is empty for quick connect even while it is open, so that sheet is judged by
    // its flag; for the others a remembered favorite means showing.
    return sheet == Sheet::quickConnect ? showingQuickConnect_ : sheetFavorite(sheet).has_value();
}

// Returns a reference into the model, so callers can assign to the record or exchange it in place.
FavoritesWindowModel::LoginSheetOutcome& FavoritesWindowModel::outcome(FrontEndPurpose purpose)
{
    switch (purpose) {
    case FrontEndPurpose::chat:
        return chatOutcome_;
    case FrontEndPurpose::mail:
        return mailOutcome_;
    case FrontEndPurpose::forums:
        return forumsOutcome_;
    }
    return chatOutcome_;
}

// The favorite is stored before the signal goes out, so a directly connected slot can already read
// it through sheetFavorite. Raising a sheet again replaces the favorite it had.
void FavoritesWindowModel::raise(Sheet sheet, const Favorite& favorite)
{
    switch (sheet) {
    case Sheet::quickConnect:
        showingQuickConnect_ = true;
        break;
    case Sheet::chatLogin:
        chatLoginFavorite_ = favorite;
        break;
    case Sheet::mailLogin:
        mailLoginFavorite_ = favorite;
        break;
    case Sheet::forumsLogin:
        forumsLoginFavorite_ = favorite;
        break;
    case Sheet::terminalLogin:
        terminalLoginFavorite_ = favorite;
        break;
    case Sheet::registration:
        registerFavorite_ = favorite;
        break;
    }
    emit sheetRequested(sheet);
}

void FavoritesWindowModel::sheetDismissed(Sheet sheet)
{
    // Copied before the switch clears the member, because forgetViewMark below still needs the
    // favorite.
    const std::optional<Favorite> favorite = sheetFavorite(sheet);
    switch (sheet) {
    // Quick connect and registration return early: they have no outcome record, and their closing
    // doesn't start a waiting registration.
    case Sheet::quickConnect:
        showingQuickConnect_ = false;
        return;
    case Sheet::registration:
        registerFavorite_.reset();
        return;
    case Sheet::chatLogin:
        chatLoginFavorite_.reset();
        break;
    case Sheet::mailLogin:
        mailLoginFavorite_.reset();
        break;
    case Sheet::forumsLogin:
        forumsLoginFavorite_.reset();
        break;
    case Sheet::terminalLogin:
        terminalLoginFavorite_.reset();
        break;
    }

    if (const std::optional<FrontEndPurpose> purpose = purposeOf(sheet)) {
        // The exchange empties the record for the next login sheet. Example: mail asked for
        // without a login marks the view and raises the sheet; if it is cancelled, windowOpened is
        // still false and the mark is taken back. After a login that opened the window the mark
        // stays. So saveLoginThenOpen has to run before the sheet is reported as dismissed.
        const LoginSheetOutcome ended = std::exchange(outcome(*purpose), {});
        if (favorite && ended.viewMarked && !ended.windowOpened)
            forgetViewMark(*purpose, *favorite);
    }

    // A registration asked for from a login sheet waits until that sheet is gone, so the two are
    // not up together. The pending favorite is cleared before raise, so a later dismissal doesn't
    // start it again.
    if (pendingRegisterFavorite_) {
        const Favorite registering = *std::exchange(pendingRegisterFavorite_, std::nullopt);
        raise(Sheet::registration, registering);
    }
}

bool FavoritesWindowModel::hasLiveFrontEnd(FrontEndPurpose purpose, const QUuid& favoriteID) const
{
    switch (purpose) {
    case FrontEndPurpose::chat:
        return state_.chatSessions().findFirst([&](const AppChatSession& session) {
            return session.favorite().id == favoriteID;
        }) != nullptr;
    case FrontEndPurpose::mail:
        // A background mail session doesn't count as an open window, so it doesn't keep the view
        // mark in place.
        return state_.mailSessions().findFirst([&](const AppMailSession& session) {
            return session.favorite().id == favoriteID && !session.isBackground;
        }) != nullptr;
    case FrontEndPurpose::forums:
        return state_.forumsSessions().findFirst([&](const AppForumsSession& session) {
            return session.favorite().id == favoriteID;
        }) != nullptr;
    }
    return false;
}

void FavoritesWindowModel::forgetViewMark(FrontEndPurpose purpose, const Favorite& favorite)
{
    // A window of that kind that is open for the board still hides its counts.
    if (hasLiveFrontEnd(purpose, favorite.id))
        return;
    StatusMonitoring& status = state_.favoriteStatus();
    // The mark goes first and the refresh follows, so that the counts it was hiding are fetched
    // anew. Only this board is asked, in its stored form if the store still has it.
    status.removeOpenView(viewOf(purpose), favorite.id);
    // The refresh asks for the login through a callback that may run after the model is gone; it
    // then gets no login.
    QPointer<FavoritesWindowModel> self(this);
    status.refresh({ state_.favoritesStore().favorite(favorite.id).value_or(favorite) },
        [self](const Favorite& board) -> std::optional<KeychainHelper::Login> {
            if (!self)
                return std::nullopt;
            return self->state_.credentials(board);
        });
}

// SSH logs in as a named user, and sshTerminal likewise refuses to start without a user name, so
// there is no connection without a login to offer.
bool FavoritesWindowModel::offersConnectWithoutLogin(const Favorite& favorite) const
{
    return favorite.connectionProtocol != ConnectionProtocol::ssh;
}

bool FavoritesWindowModel::offersCreateAccount(const Favorite& favorite) const
{
    return favorite.isTavren;
}

// Fills in a user name that is stored without a usable password, as when sshTerminal raised the
// sheet because both the password and a login key were missing.
QString FavoritesWindowModel::terminalLoginInitialUsername(const Favorite& favorite) const
{
    const std::optional<KeychainHelper::Login> stored = state_.credentials(favorite);
    return stored ? stored->username : QString();
}

void FavoritesWindowModel::startTerminal(
    const Favorite& favorite, bool club, const std::optional<QString>& launch, bool autoLogin)
{
    startTerminalWith(favorite, club, launch, autoLogin, std::nullopt);
}

// The session is made first, then given its club, game and login settings, and only then is the
// window opened, so the window finds them in place.
void FavoritesWindowModel::startTerminalWith(const Favorite& favorite, bool club,
    const std::optional<QString>& launch, bool autoLogin, const std::optional<Typed>& typed)
{
    const QUuid id = state_.createTerminalSession(favorite);
    if (AppTerminalSession* session = state_.terminalSession(id)) {
        TelnetClient& telnet = session->telnetClient();
        telnet.isClubOnly = club;
        telnet.gameLaunch = launch;
        // There are three cases: without autoLogin the login is cleared and a typed one is
        // ignored; a typed login replaces what the session had; otherwise the session keeps the
        // login it was created with.
        if (!autoLogin) {
            telnet.autoLoginUsername.reset();
            telnet.autoLoginPassword.reset();
        } else if (typed) {
            telnet.autoLoginUsername = typed->username;
            telnet.autoLoginPassword = typed->password;
        }
        // The state saved the new session as a plain terminal; club and game sessions are never restored.
        if (club || launch)
            state_.saveSessionsForRestore();
    }
    if (hooks_.openTerminal)
        hooks_.openTerminal(id);
}

// SSH has rules of its own. A Tavren board without a stored login raises the sheet first, while
// other boards start at once, with or without a login.
void FavoritesWindowModel::terminalWithLoginCheck(const Favorite& favorite)
{
    if (favorite.connectionProtocol == ConnectionProtocol::ssh) {
        sshTerminal(favorite);
        return;
    }
    if (favorite.isTavren && !state_.hasSavedCredentials(favorite)) {
        raise(Sheet::terminalLogin, favorite);
        return;
    }
    startTerminal(favorite, false, std::nullopt, true);
}

void FavoritesWindowModel::sshTerminal(const Favorite& favorite)
{
    const std::optional<KeychainHelper::Login> login = state_.credentials(favorite);
    // A user name is needed in either case, since a key alone doesn't say who logs in.
    if (!login || login->username.isEmpty()) {
        raise(Sheet::terminalLogin, favorite);
        return;
    }
    // A password or a login key is enough. With a stored user name and an empty password, the
    // terminal starts if a key exists and the sheet is raised if not.
    if (!login->password.isEmpty() || hooks_.hasLoginKey()) {
        startTerminal(favorite, false, std::nullopt, true);
        return;
    }
    raise(Sheet::terminalLogin, favorite);
}

// Stricter than terminalWithLoginCheck: club and game connections need a stored login on any
// board, not just on Tavren and SSH ones.
void FavoritesWindowModel::terminalIfLoginStored(
    const Favorite& favorite, bool club, const std::optional<QString>& launch)
{
    if (!state_.hasSavedCredentials(favorite)) {
        raise(Sheet::terminalLogin, favorite);
        return;
    }
    startTerminal(favorite, club, launch, true);
}

void FavoritesWindowModel::openChat(const Favorite& favorite)
{
    openFrontEnd(FrontEndPurpose::chat, favorite);
}

void FavoritesWindowModel::openMail(const Favorite& favorite)
{
    openFrontEnd(FrontEndPurpose::mail, favorite);
}

void FavoritesWindowModel::openForums(const Favorite& favorite)
{
    openFrontEnd(FrontEndPurpose::forums, favorite);
}

// Returns the session's id for the caller to show and doesn't call the openForums hook, unlike
// openFrontEnd, which opens a window.
std::optional<QUuid> FavoritesWindowModel::forumsInHome(const Favorite& favorite)
{
    state_.favoriteStatus().setViewOpen(viewOf(FrontEndPurpose::forums), favorite.id);
    if (!state_.hasSavedCredentials(favorite)) {
        // The view was marked above, before the login was known to be missing. Recording that lets
        // sheetDismissed remove the mark if the user cancels.
        outcome(FrontEndPurpose::forums) = { true, false };
        raise(sheetOf(FrontEndPurpose::forums), favorite);
        return std::nullopt;
    }
    return state_.createForumsSession(favorite, std::nullopt, std::nullopt);
}

bool FavoritesWindowModel::openFrontEnd(
    FrontEndPurpose purpose, const Favorite& favorite, const std::optional<Typed>& typed)
{
    // The mark is set before the login check, so it also covers the time the login sheet is up;
    // the outcome record below remembers it for a cancel.
    state_.favoriteStatus().setViewOpen(viewOf(purpose), favorite.id);
    // A typed login skips the check. It is passed when the keyring couldn't keep it, and checking
    // the keyring would only raise the same sheet again.
    if (!typed && !state_.hasSavedCredentials(favorite)) {
        outcome(purpose) = { true, false };
        raise(sheetOf(purpose), favorite);
        return false;
    }
    const std::optional<QString> username = typed ? std::optional(typed->username) : std::nullopt;
    const std::optional<QString> password = typed ? std::optional(typed->password) : std::nullopt;
    std::optional<QUuid> id;
    // Chosen together with the session in the switch, but called only once the session exists; the
    // hook may be empty.
    std::function<void(const QUuid&)> open;
    switch (purpose) {
    case FrontEndPurpose::chat:
        id = state_.createChatSession(favorite, username, password);
        open = hooks_.openChat;
        break;
    case FrontEndPurpose::mail:
        id = state_.createMailSession(favorite, username, password, false);
        open = hooks_.openMail;
        break;
    case FrontEndPurpose::forums:
        id = state_.createForumsSession(favorite, username, password);
        open = hooks_.openForums;
        break;
    }
    // False tells saveLoginThenOpen that no window was opened, so the view mark is still taken
    // back when the sheet closes.
    if (!id)
        return false;
    if (open)
        open(*id);
    return true;
}

// Stores the login in the keyring and the user name in the favorite, and returns the updated
// favorite for the session that follows. The user name is kept even when the keyring fails.
// `saved` must not be null, as it is written without a test.
Favorite FavoritesWindowModel::saveLogin(
    const QString& username, const QString& password, const Favorite& favorite, bool* saved, bool alert)
{
    *saved = favorite.hasConnectablePort()
        && KeychainHelper::saveCredential(
            favorite.host, int(favorite.port), favorite.usesTLS, username, password);
    if (!*saved && alert)
        emit loginNotSaved(QString::fromUtf8(KeychainHelper::saveFailedMessage));
    // Starts from the favorite as the store has it now, so edits made while the sheet was open
    // aren't overwritten by the older copy.
    Favorite updated = state_.favoritesStore().favorite(favorite.id).value_or(favorite);
    updated.username = username;
    state_.favoritesStore().update(updated);
    return updated;
}

void FavoritesWindowModel::saveLoginThenOpen(
    const QString& username, const QString& password, const Favorite& favorite, FrontEndPurpose next)
{
    bool saved = false;
    const Favorite updated = saveLogin(username, password, favorite, &saved);
    // Without a keyring the session still gets what the user typed, once.
    const bool opened
        = openFrontEnd(next, updated, saved ? std::nullopt : std::optional(Typed { username, password }));
    // Set after openFrontEnd, which may itself reset the record when it raises a sheet. From here
    // on, dismissing the sheet leaves the view mark alone.
    if (opened)
        outcome(next).windowOpened = true;
}

// A saved login is left for the session to take from the keyring; only one that couldn't be saved
// is handed over directly.
void FavoritesWindowModel::logInToTerminal(
    const QString& username, const QString& password, const Favorite& favorite)
{
    bool saved = false;
    const Favorite updated = saveLogin(username, password, favorite, &saved);
    startTerminalWith(updated, false, std::nullopt, true,
        saved ? std::nullopt : std::optional(Typed { username, password }));
}

void FavoritesWindowModel::connectWithoutLogin(const Favorite& favorite)
{
    startTerminal(favorite, false, std::nullopt, true);
}

void FavoritesWindowModel::connectTerminal(
    const Favorite& favorite, const std::optional<QuickConnectForm::Credentials>& credentials)
{
    QPointer<FavoritesWindowModel> self(this);
    // Queued, so the connection starts from the event loop after the caller has returned. The
    // favorite and credentials are captured by value because the caller's own may be gone by then.
    QMetaObject::invokeMethod(
        this,
        [self, favorite, credentials] {
            if (!self)
                return;
            Favorite board = favorite;
            std::optional<Typed> typed;
            if (credentials) {
                const bool saved = board.hasConnectablePort()
                    && KeychainHelper::saveCredential(
                        board.host, int(board.port), board.usesTLS, credentials->first, credentials->second);
                // Only the local copy gets the user name; unlike saveLogin, this doesn't update
                // the favorites store.
                board.username = credentials->first;
                if (!saved) {
                    emit self->loginNotSaved(QString::fromUtf8(KeychainHelper::saveFailedMessage));
                    typed = Typed { credentials->first, credentials->second };
                }
            }
            self->startTerminalWith(board, false, std::nullopt, true, typed);
        },
        Qt::QueuedConnection);
}

// Only remembers the favorite. The registration sheet is raised by sheetDismissed when the login
// sheet that asked for it closes.
void FavoritesWindowModel::requestRegistration(const Favorite& favorite)
{
    pendingRegisterFavorite_ = favorite;
}

bool FavoritesWindowModel::saveRegisteredLogin(
    const QString& username, const QString& password, const Favorite& favorite)
{
    bool saved = false;
    // The alert is turned off here because the result goes back to the caller, which can report
    // the failure itself.
    const Favorite updated = saveLogin(username, password, favorite, &saved, false);
    state_.markFavoriteAsTavren(updated);
    if (saved)
        registeredLogin_.reset();
    else
        registeredLogin_ = RegisteredLogin { favorite.id, Typed { username, password } };
    return saved;
}

void FavoritesWindowModel::openAfterRegistration(
    const std::optional<RegisterDestination>& destination, const Favorite& favorite)
{
    // A login the keyring could not keep is used once, by what opens now, as the login sheets do.
    std::optional<Typed> typed;
    // The id must match, so a login made for one board isn't sent to another.
    if (registeredLogin_ && registeredLogin_->favorite == favorite.id)
        typed = registeredLogin_->typed;
    // Dropped before the destination is looked at, so it doesn't linger when the user chose to
    // open nothing.
    registeredLogin_.reset();
    if (!destination)
        return;
    // saveRegisteredLogin may have changed the stored favorite since the caller took its copy,
    // such as its user name, so the stored one is preferred.
    const Favorite current = state_.favoritesStore().favorite(favorite.id).value_or(favorite);
    switch (*destination) {
    case RegisterDestination::mail:
        openFrontEnd(FrontEndPurpose::mail, current, typed);
        break;
    case RegisterDestination::chat:
        openFrontEnd(FrontEndPurpose::chat, current, typed);
        break;
    case RegisterDestination::forums:
        openFrontEnd(FrontEndPurpose::forums, current, typed);
        break;
    case RegisterDestination::terminal:
        startTerminalWith(current, false, std::nullopt, true, typed);
        break;
    }
}

void FavoritesWindowModel::refreshStatuses()
{
    state_.refreshFavoriteStatuses();
}

std::optional<QUuid> FavoritesWindowModel::mailSession(
    const Favorite& favorite, const std::optional<BoardActions::MailReference>& open)
{
    // Here the login is checked before the view is marked, the reverse of openFrontEnd. The empty
    // outcome therefore tells sheetDismissed that there is no mark to take back.
    if (!state_.hasSavedCredentials(favorite)) {
        mailOutcome_ = {};
        raise(Sheet::mailLogin, favorite);
        return std::nullopt;
    }
    state_.favoriteStatus().setViewOpen(StatusMonitoring::View::mail, favorite.id);
    const std::optional<QUuid> id = state_.createMailSession(favorite, std::nullopt, std::nullopt, false);
    AppMailSession* session = id ? state_.mailSession(*id) : nullptr;
    if (!session)
        return std::nullopt;
    if (open) {
        if (auto* opener = dynamic_cast<MailMessageOpener*>(session)) {
            opener->setOpenOnConnect(open->id, open->thread);
            // A session that is already connected has no connect still to come at which to open
            // the message, so the inbox is loaded now.
            if (session->isConnected())
                opener->loadInbox();
        }
    }
    if (hooks_.openMail)
        hooks_.openMail(*id);
    // Nothing is returned even on success: the mail is shown by the window the hook opens, not by
    // the board.
    return std::nullopt;
}

std::optional<QUuid> FavoritesWindowModel::chatSession(
    const Favorite& favorite, const std::optional<QString>& room, const std::optional<QString>& person)
{
    if (!state_.hasSavedCredentials(favorite)) {
        chatOutcome_ = {};
        raise(Sheet::chatLogin, favorite);
        return std::nullopt;
    }
    state_.favoriteStatus().setViewOpen(StatusMonitoring::View::chat, favorite.id);
    // A person counts like a room: either one means the chat opens on a target.
    const bool inRoom = room.has_value() || person.has_value();
    // A live session for the board is reused and sent to the target; a session that is no longer
    // live is passed over and a new one is made.
    AppChatSession* live = state_.chatSessions().findFirst([&](const AppChatSession& session) {
        return session.favorite().id == favorite.id && session.isLive();
    });
    if (live) {
        if (auto* opener = dynamic_cast<ChatTargetOpener*>(live)) {
            opener->open(room, person);
            // Only ever turned on here, so opening the chat without a target leaves the setting of
            // the running session as it was.
            if (inRoom)
                opener->setOpensInRoom(true);
        }
        if (hooks_.openChat)
            hooks_.openChat(live->id());
        return std::nullopt;
    }
    const std::optional<QUuid> id = state_.createChatSession(favorite);
    AppChatSession* made = id ? state_.chatSession(*id) : nullptr;
    if (!made)
        return std::nullopt;
    // The room comes without its prefix: "lobby" is joined as "#lobby". These are set before the
    // window opens and take the place of the direct open used for a live session.
    made->joinRoomOnConnect = room ? std::optional(u'#' + *room) : std::nullopt;
    made->dmOnConnect = person;
    if (auto* opener = dynamic_cast<ChatTargetOpener*>(made))
        opener->setOpensInRoom(inRoom);
    if (hooks_.openChat)
        hooks_.openChat(*id);
    return std::nullopt;
}

} // namespace tavren
