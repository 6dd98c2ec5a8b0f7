#include "app/AppState.h"

#include "app/ApplicationTermination.h"
#include "app/SessionFactory.h"
#include "connections/LocalShellClient.h"
#include "connections/TelnetClient.h"
#include "platform/Defaults.h"
#include "platform/Scheduler.h"

#include "TavrenANSI/Log.h"
#include "TavrenANSI/syncterm/SyncTermAPC.h"

#include <QCoreApplication>
#include <QPointer>

#include <csignal>
#include <sys/types.h>

namespace tavren {

namespace {

std::string address(const Favorite& favorite)
{
    return favorite.host.toStdString() + ":" + std::to_string(favorite.port);
}

std::optional<QUuid> uuidFromText(const QString& text)
{
    const QUuid id = QUuid::fromString(text);
    if (text.size() != 36 || id.isNull())
        return std::nullopt;
    return id;
}

// A list of texts as the settings file gives it back: a list of one element reads as a text, and the empty
// list as a value of no type.
QStringList textList(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::QStringList:
        return stored.toStringList();
    case QMetaType::QString:
        return { stored.toString() };
    case QMetaType::QVariantList: {
        QStringList texts;
        for (const QVariant& element : stored.toList()) {
            if (element.typeId() != QMetaType::QString)
                return {};
            texts << element.toString();
        }
        return texts;
    }
    default:
        return {};
    }
}

// A saved value that holds nothing: what a save with no session of its kind leaves.  Reading it gives what a
// missing key gives.
bool holdsNothing(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QStringList:
        return stored.toStringList().isEmpty();
    case QMetaType::QVariantList:
        return stored.toList().isEmpty();
    case QMetaType::QVariantMap:
        return stored.toMap().isEmpty();
    default:
        return false;
    }
}

QHash<QUuid, QString> chatTargets(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    const QVariantMap map = stored.toMap();
    QHash<QUuid, QString> targets;
    for (auto each = map.constBegin(); each != map.constEnd(); ++each) {
        // One value that is not a text spoils the whole record.
        if (each.value().typeId() != QMetaType::QString)
            return {};
        if (std::optional<QUuid> id = uuidFromText(each.key()))
            targets.insert(*id, each.value().toString());
    }
    return targets;
}

QList<QUuid> uuids(const QStringList& texts)
{
    QList<QUuid> ids;
    for (const QString& text : texts) {
        if (std::optional<QUuid> id = uuidFromText(text))
            ids << *id;
    }
    return ids;
}

void appendOnce(QStringList& list, const QUuid& id)
{
    const QString text = Favorite::idText(id);
    if (!list.contains(text))
        list << text;
}

// What a restored chat session opens: the conversation or room it showed, else the one it was set to open.
std::optional<QString> chatTarget(const AppChatSession& session)
{
    if (session.viewingDMUser())
        return u'@' + *session.viewingDMUser();
    if (session.chatChannelName())
        return u'#' + *session.chatChannelName();
    if (session.dmOnConnect)
        return u'@' + *session.dmOnConnect;
    if (session.joinRoomOnConnect) {
        const QString& room = *session.joinRoomOnConnect;
        return room.startsWith(u'#') ? room : u'#' + room;
    }
    return std::nullopt;
}

} // namespace

AppState::AppState(Services services, QObject* parent)
    : QObject(parent)
    , defaults_(*services.defaults)
    , sessions_(*services.sessions)
    , scheduler_(*services.scheduler)
    , favoritesStore_(std::make_unique<FavoritesStore>(
          QLatin1String(FavoritesStore::standardStorageKey), services.favorites))
    , favoriteStatus_(std::move(services.statusMonitor))
{
    QObject::connect(favoriteStatus_.get(), &StatusMonitoring::statusChanged, this, &AppState::changed);
    QObject::connect(favoritesStore_.get(), &FavoritesStore::favoritesChanged, this, &AppState::changed);
    seedDefaultFavorite();
    if (QCoreApplication* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, this, &AppState::handleTermination);
    startBackgroundStatusCheck();
}

AppState::~AppState() = default;

QUuid AppState::createTerminalSession(const Favorite& favorite)
{
    std::unique_ptr<AppTerminalSession> session = sessions_.makeTerminalSession(favorite);
    session->telnetClient().isClubOnly = false;
    session->telnetClient().gameLaunch.reset();
    if (!favorite.isTavren)
        installTavrenConfirmation(*session);
    const QUuid id = insertTerminalSession(std::move(session));
    saveSessionsForRestore();
    return id;
}

QUuid AppState::createLocalTerminalSession()
{
    return insertTerminalSession(sessions_.makeLocalTerminalSession());
}

QUuid AppState::insertTerminalSession(std::unique_ptr<AppTerminalSession> session)
{
    const QUuid id = terminalSessions_.insert(std::move(session))->id();
    emit terminalSessionsChanged();
    scheduleSaveSessionsForRestore();
    return id;
}

void AppState::installTavrenConfirmation(AppTerminalSession& session)
{
    if (!session.favorite())
        return;
    const QUuid favoriteID = session.favorite()->id;
    const Favorite& board = *session.favorite();
    const QString address = Favorite::serverTypeAddress(board.host, board.port, board.usesTLS);
    QPointer<AppState> self(this);
    session.onTavrenConfirmed = [kept = std::move(session.onTavrenConfirmed), self, favoriteID] {
        if (kept)
            kept();
        if (self)
            self->favoriteConfirmedAsTavren(favoriteID);
    };
    session.onNotTavren = [kept = std::move(session.onNotTavren), self, favoriteID, address] {
        if (kept)
            kept();
        if (self)
            self->keepServerTypeAnswer(favoriteID, address);
    };
}

void AppState::keepServerTypeAnswer(const QUuid& favoriteID, const QString& address)
{
    std::optional<Favorite> stored = favoritesStore_->favorite(favoriteID);
    // An answer about an address the user has since changed says nothing about the new one.
    if (!stored || stored->isServerTypeKnown()
        || Favorite::serverTypeAddress(stored->host, stored->port, stored->usesTLS) != address)
        return;
    stored->serverTypeCheckedFor = address;
    favoritesStore_->update(*stored);
}

std::optional<QUuid> AppState::createChatSession(
    const Favorite& favorite, const std::optional<QString>& username, const std::optional<QString>& password)
{
    const std::optional<Login> login = credentials(favorite, username, password);
    if (!login) {
        Log::debug([&] {
            return "[AppState] createChatSession: no credentials available for " + address(favorite);
        });
        return std::nullopt;
    }
    AppChatSession* session
        = chatSessions_.insert(sessions_.makeChatSession(favorite, login->username, login->password));
    emit chatSessionsChanged();
    scheduleSaveSessionsForRestore();

    // Keeps the saved room or conversation current.
    QObject::connect(
        session, &AppChatSession::chatChannelNameChanged, this, &AppState::scheduleSaveSessionsForRestore);
    QObject::connect(
        session, &AppChatSession::viewingDMUserChanged, this, &AppState::scheduleSaveSessionsForRestore);
    QPointer<AppState> self(this);
    session->onRead = [self, favoriteID = favorite.id](
                          const std::optional<QString>& room, const std::optional<QString>& partner) {
        if (self)
            self->favoriteStatus_->markChatSeen(favoriteID, room, partner);
    };
    favoriteStatus_->setViewOpen(View::chat, favorite.id);
    session->connect();
    saveSessionsForRestore();
    return session->id();
}

std::optional<QUuid> AppState::openClubChatSession(const Favorite& favorite, const QString& room)
{
    const AppChatSession* joining = chatSessions_.findFirst([&](const AppChatSession& session) {
        return session.favorite().id == favorite.id && session.joinRoomOnConnect == room;
    });
    if (joining && joining->isLive())
        return joining->id();

    const std::optional<QUuid> id = createChatSession(favorite);
    if (!id)
        return std::nullopt;
    if (AppChatSession* created = chatSessions_.find(*id))
        created->joinRoomOnConnect = room;
    return id;
}

std::optional<QUuid> AppState::createMailSession(const Favorite& favorite,
    const std::optional<QString>& username, const std::optional<QString>& password, bool background)
{
    if (AppMailSession* existing = mailSessions_.findFirst(
            [&](const AppMailSession& session) { return session.favorite().id == favorite.id; })) {
        // A background request never replaces a window's session, even one between connections: the window
        // holds it and reconnects it; what the request wants done waits in its queue.
        if (existing->isConnected() || background) {
            Log::debug([&] {
                return "[AppState] createMailSession: session already exists for " + address(favorite);
            });
            if (!background && existing->isBackground) {
                existing->isBackground = false;
                favoriteStatus_->setViewOpen(View::mail, favorite.id);
                saveSessionsForRestore();
            }
            return existing->id();
        }
        Log::debug([&] {
            return "[AppState] createMailSession: removing stale disconnected session for "
                + address(favorite);
        });
        retire(mailSessions_.take(existing->id()));
        emit mailSessionsChanged();
        scheduleSaveSessionsForRestore();
    }

    const std::optional<Login> login = credentials(favorite, username, password);
    if (!login) {
        Log::debug([&] {
            return "[AppState] createMailSession: no credentials available for " + address(favorite);
        });
        return std::nullopt;
    }
    std::unique_ptr<AppMailSession> made
        = sessions_.makeMailSession(favorite, login->username, login->password);
    made->isBackground = background;
    AppMailSession* session = mailSessions_.insert(std::move(made));
    emit mailSessionsChanged();
    scheduleSaveSessionsForRestore();
    if (!background)
        favoriteStatus_->setViewOpen(View::mail, favorite.id);
    session->connect();
    saveSessionsForRestore();
    return session->id();
}

std::optional<QUuid> AppState::createForumsSession(
    const Favorite& favorite, const std::optional<QString>& username, const std::optional<QString>& password)
{
    if (AppForumsSession* existing = forumsSessions_.findFirst(
            [&](const AppForumsSession& session) { return session.favorite().id == favorite.id; })) {
        // A session still logging in is live: a second click while it connects must not restart it.
        if (existing->isLive()) {
            Log::debug([&] {
                return "[AppState] createForumsSession: session already exists for " + address(favorite);
            });
            return existing->id();
        }
        Log::debug([&] {
            return "[AppState] createForumsSession: removing stale disconnected session for "
                + address(favorite);
        });
        retire(forumsSessions_.take(existing->id()));
        emit forumsSessionsChanged();
        scheduleSaveSessionsForRestore();
    }

    const std::optional<Login> login = credentials(favorite, username, password);
    if (!login) {
        Log::debug([&] {
            return "[AppState] createForumsSession: no credentials available for " + address(favorite);
        });
        return std::nullopt;
    }
    AppForumsSession* session
        = forumsSessions_.insert(sessions_.makeForumsSession(favorite, login->username, login->password));
    emit forumsSessionsChanged();
    scheduleSaveSessionsForRestore();
    favoriteStatus_->setViewOpen(View::messages, favorite.id);
    session->connect();
    saveSessionsForRestore();
    return session->id();
}

void AppState::closeTerminalSession(const QUuid& id)
{
    std::unique_ptr<AppTerminalSession> session = terminalSessions_.take(id);
    if (session)
        emit terminalSessionsChanged();
    scheduleSaveSessionsForRestore();
    if (session) {
        session->disconnect();
        retire(std::move(session));
    }
    saveUnlessTerminating();
}

void AppState::closeChatSession(const QUuid& id)
{
    std::unique_ptr<AppChatSession> session = chatSessions_.take(id);
    if (session)
        emit chatSessionsChanged();
    scheduleSaveSessionsForRestore();
    if (session) {
        session->disconnect();
        markViewClosedLater(View::chat, session->favorite());
        retire(std::move(session));
    }
    saveUnlessTerminating();
}

void AppState::closeMailSession(const QUuid& id)
{
    std::unique_ptr<AppMailSession> session = mailSessions_.take(id);
    if (session)
        emit mailSessionsChanged();
    scheduleSaveSessionsForRestore();
    if (session) {
        session->disconnect();
        if (session->isBackground)
            favoriteStatus_->refresh({ session->favorite() }, loginLookup());
        else
            markViewClosedLater(View::mail, session->favorite());
        retire(std::move(session));
    }
    saveUnlessTerminating();
}

void AppState::closeForumsSession(const QUuid& id)
{
    std::unique_ptr<AppForumsSession> session = forumsSessions_.take(id);
    if (session)
        emit forumsSessionsChanged();
    scheduleSaveSessionsForRestore();
    if (session) {
        session->disconnect();
        markViewClosedLater(View::messages, session->favorite());
        retire(std::move(session));
    }
    saveUnlessTerminating();
}

template <typename Session> void AppState::retire(std::unique_ptr<Session> session)
{
    // The call may come from inside the session (its window closing on one of its signals).
    if (session)
        session.release()->deleteLater();
}

void AppState::markViewClosedLater(View view, const Favorite& favorite)
{
    scheduler_.schedule(viewClosedDelay, this, [this, view, favorite] {
        favoriteStatus_->removeOpenView(view, favorite.id);
        favoriteStatus_->refresh({ favorite }, loginLookup());
    });
}

std::optional<AppState::Login> AppState::credentials(const Favorite& favorite,
    const std::optional<QString>& username, const std::optional<QString>& password) const
{
    if (username && password)
        return Login { *username, *password };
    const Favorite stored = favoritesStore_->favorite(favorite.id).value_or(favorite);
    // Such a port names no login, and would be narrowed on the way to the keyring.
    if (!stored.hasConnectablePort())
        return std::nullopt;
    return KeychainHelper::loadCredential(stored.host, int(stored.port), stored.usesTLS, stored.username);
}

bool AppState::hasSavedCredentials(const Favorite& favorite) const
{
    return credentials(favorite).has_value();
}

StatusMonitoring::LoginLookup AppState::loginLookup()
{
    QPointer<AppState> self(this);
    return [self](const Favorite& favorite) -> std::optional<Login> {
        if (!self)
            return std::nullopt;
        return self->credentials(favorite);
    };
}

void AppState::markFavoriteAsTavren(const Favorite& favorite)
{
    if (favorite.isTavren)
        return;
    Favorite marked = favoritesStore_->favorite(favorite.id).value_or(favorite);
    marked.isTavren = true;
    favoritesStore_->update(marked);
}

void AppState::favoriteConfirmedAsTavren(const QUuid& favoriteID)
{
    std::optional<Favorite> stored = favoritesStore_->favorite(favoriteID);
    if (!stored || stored->isTavren)
        return;
    stored->isTavren = true;
    stored->serverTypeCheckedFor = Favorite::serverTypeAddress(stored->host, stored->port, stored->usesTLS);
    favoritesStore_->update(*stored);
}

void AppState::refreshFavoriteStatuses()
{
    favoriteStatus_->refresh(favoritesStore_->favorites(), loginLookup());
}

bool AppState::isTerminating() const
{
    return terminatingFlag_ || ApplicationTermination::isRequested();
}

void AppState::scheduleSaveSessionsForRestore()
{
    if (!restoreListRead_ || isTerminating() || restoreSaveScheduled_)
        return;
    restoreSaveScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            restoreSaveScheduled_ = false;
            if (!isTerminating())
                saveSessionsForRestore();
        },
        Qt::QueuedConnection);
}

void AppState::saveUnlessTerminating()
{
    // The quit wrote the sessions that were open; the windows and views it tears down afterwards close their
    // sessions one by one, and each of those closes would otherwise write a shorter list over it.
    if (!isTerminating())
        saveSessionsForRestore();
}

void AppState::saveSessionsForRestore()
{
    QStringList terminal, chat, mail, forums;
    for (const auto& session : terminalSessions_) {
        const TelnetClient& telnet = session->telnetClient();
        if (session->localShellClient() || telnet.isClubOnly || telnet.gameLaunch || !session->favorite())
            continue;
        appendOnce(terminal, session->favorite()->id);
    }
    QVariantMap targets;
    for (const auto& session : chatSessions_) {
        appendOnce(chat, session->favorite().id);
        if (std::optional<QString> target = chatTarget(*session))
            targets.insert(Favorite::idText(session->favorite().id), *target);
    }
    for (const auto& session : mailSessions_) {
        if (!session->isBackground)
            appendOnce(mail, session->favorite().id);
    }
    for (const auto& session : forumsSessions_)
        appendOnce(forums, session->favorite().id);

    // One write for the record: every session opened or closed saves it, and each write waits on the disk.
    defaults_.setValues({ { QLatin1String(restoredSessionsKey), terminal },
        { QLatin1String(restoredChatSessionsKey), chat }, { QLatin1String(restoredMailSessionsKey), mail },
        { QLatin1String(restoredForumsSessionsKey), forums },
        { QLatin1String(restoredChatTargetsKey), targets } });
    Log::debug([&] {
        return "[AppState] Saved " + std::to_string(terminal.size()) + " terminal, "
            + std::to_string(chat.size()) + " chat, " + std::to_string(mail.size()) + " mail, "
            + std::to_string(forums.size()) + " forums session(s) for restore";
    });
}

AppState::RestoreLists AppState::takeRestoreLists()
{
    const char* const keys[] = { restoredSessionsKey, restoredChatSessionsKey, restoredMailSessionsKey,
        restoredForumsSessionsKey };
    QList<QStringList> lists;
    QStringList record;
    bool empty = true;
    for (const char* key : keys) {
        const QVariant stored = defaults_.value(QLatin1String(key));
        lists << textList(stored);
        record << QLatin1String(key);
        empty = empty && holdsNothing(stored);
    }
    const QVariant targets = defaults_.value(QLatin1String(restoredChatTargetsKey));
    record << QLatin1String(restoredChatTargetsKey);
    // The first window waits for this write: the record goes in one, as it came, and a record with nothing in
    // it (the last quit had no session open) stays, since it reads as no record at all.
    if (!empty || !holdsNothing(targets))
        defaults_.remove(record);
    restoreListRead_ = true;
    return { uuids(lists[0]), uuids(lists[1]), uuids(lists[2]), uuids(lists[3]), chatTargets(targets) };
}

void AppState::handleTermination()
{
    terminatingFlag_ = true;
    for (const auto& session : terminalSessions_) {
        LocalShellClient* shell = session->localShellClient();
        if (!shell) {
            // As a close by the user: no reconnect starts while the process ends, the board sees a clean
            // hang-up, and the automatic login goes.  The session stays in its table for the restore save.
            session->disconnect();
            continue;
        }
        session->syncTermAPC().stop();
        // Never 1 or below: kill(-1, …) would reach every process of the user.
        if (shell->isConnected() && shell->childPID() > 1)
            ::kill(-pid_t(shell->childPID()), SIGHUP);
    }
    if (restoreListRead_)
        saveSessionsForRestore();
}

void AppState::seedDefaultFavorite()
{
    if (defaults_.boolValue(QLatin1String(favoritesSeededKey)))
        return;
    // The flag is written only once the board is among the favourites: a host configured after the first
    // start, or a store that could not be written, leaves the offer open for the next start.
    const QString host = defaults_.stringValue(QLatin1String(makerBoardHostKey)).trimmed();
    if (host.isEmpty())
        return;
    for (const Favorite& favorite : favoritesStore_->favorites()) {
        if (favorite.host == host) {
            markFavoritesSeeded();
            return;
        }
    }
    Favorite board;
    board.id = QUuid::createUuid();
    board.name = QLatin1String(seededFavoriteName);
    board.host = host;
    board.port = seededFavoritePort;
    board.usesTLS = true;
    board.isTavren = true;
    board.createdAt = QDateTime::currentDateTimeUtc();
    board.connectionProtocol = ConnectionProtocol::telnetTLS;
    board.sendDELForBackspace = false;
    board.keepAliveInterval = 0;
    if (favoritesStore_->add(board))
        markFavoritesSeeded();
}

void AppState::markFavoritesSeeded()
{
    defaults_.setValue(QLatin1String(favoritesSeededKey), true);
}

void AppState::startBackgroundStatusCheck()
{
    // The system activity that keeps this running in the background has no counterpart here: a timer of a
    // running process fires whether or not a window is shown.
    scheduler_.scheduleRepeatedly(statusCheckInterval, this, [this] { refreshFavoriteStatuses(); });
}

} // namespace tavren
