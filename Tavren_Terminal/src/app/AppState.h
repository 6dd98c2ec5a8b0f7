#pragma once

#include "app/AppChatSession.h"
#include "app/AppForumsSession.h"
#include "app/AppMailSession.h"
#include "app/AppTerminalSession.h"
#include "app/SessionTable.h"
#include "app/StatusMonitoring.h"
#include "connections/KeychainHelper.h"
#include "favorites/FavoritesStore.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <memory>
#include <optional>

namespace tavren {

class Scheduler;
class Defaults;
class SessionFactory;

// The one central state of the application: the favourites, the board status monitor and the four tables of
// live sessions (terminal, chat, mail, forums), each keyed by the session's own id.  It creates and closes
// the sessions with their stored logins, keeps the monitor told which board views are open, saves the set of
// open sessions whenever a table changes, adds the maker's board once, checks every board in the background
// and hangs up local shells at quit.
//
// Main thread only.  Deferred work and the actions it installs on sessions do nothing once it is gone.
class AppState : public QObject {
    Q_OBJECT

public:
    static constexpr const char* restoredSessionsKey = "com.tavren.client.restoredSessions";
    static constexpr const char* restoredChatSessionsKey = "com.tavren.client.restoredChatSessions";
    static constexpr const char* restoredMailSessionsKey = "com.tavren.client.restoredMailSessions";
    static constexpr const char* restoredForumsSessionsKey = "com.tavren.client.restoredForumsSessions";
    static constexpr const char* restoredChatTargetsKey = "com.tavren.client.restoredChatTargets";
    static constexpr const char* favoritesSeededKey = "com.tavren.client.favoritesSeeded";
    // The host of the maker's own board.  Empty by default: then nothing is seeded.
    static constexpr const char* makerBoardHostKey = "makerBoardHost";

    static constexpr const char* seededFavoriteName = "Pellary BBS";
    static constexpr qint64 seededFavoritePort = 2301;
    static constexpr std::chrono::seconds statusCheckInterval { 60 };
    static constexpr std::chrono::milliseconds viewClosedDelay { 800 };

    using View = StatusMonitoring::View;
    using Login = KeychainHelper::Login;

    struct Services {
        Defaults* defaults = nullptr; // the standard user settings
        FavoritesStore::Services favorites; // what the favourites store writes to
        std::unique_ptr<StatusMonitoring> statusMonitor;
        SessionFactory* sessions = nullptr;
        Scheduler* scheduler = nullptr;
    };

    struct RestoreLists {
        QList<QUuid> terminal;
        QList<QUuid> chat;
        QList<QUuid> mail;
        QList<QUuid> forums;
        QHash<QUuid, QString> chatTargets; // "@user" or "#room" per favourite
    };

    explicit AppState(Services services, QObject* parent = nullptr);
    ~AppState() override;

    FavoritesStore& favoritesStore() { return *favoritesStore_; }
    StatusMonitoring& favoriteStatus() { return *favoriteStatus_; }

    const SessionTable<AppTerminalSession>& terminalSessions() const { return terminalSessions_; }
    const SessionTable<AppChatSession>& chatSessions() const { return chatSessions_; }
    const SessionTable<AppMailSession>& mailSessions() const { return mailSessions_; }
    const SessionTable<AppForumsSession>& forumsSessions() const { return forumsSessions_; }
    AppTerminalSession* terminalSession(const QUuid& id) const { return terminalSessions_.find(id); }
    AppChatSession* chatSession(const QUuid& id) const { return chatSessions_.find(id); }
    AppMailSession* mailSession(const QUuid& id) const { return mailSessions_.find(id); }
    AppForumsSession* forumsSession(const QUuid& id) const { return forumsSessions_.find(id); }

    // A new terminal session for the favourite in plain terminal use, registered and saved; not connected.
    QUuid createTerminalSession(const Favorite& favorite);
    // A new local shell, registered (saved through the queued path only).
    QUuid createLocalTerminalSession();
    // Registers a terminal session that the caller built and set up itself.
    QUuid insertTerminalSession(std::unique_ptr<AppTerminalSession> session);
    std::optional<QUuid> createChatSession(const Favorite& favorite,
        const std::optional<QString>& username = {}, const std::optional<QString>& password = {});
    std::optional<QUuid> openClubChatSession(const Favorite& favorite, const QString& room);
    std::optional<QUuid> createMailSession(const Favorite& favorite,
        const std::optional<QString>& username = {}, const std::optional<QString>& password = {},
        bool background = false);
    std::optional<QUuid> createForumsSession(const Favorite& favorite,
        const std::optional<QString>& username = {}, const std::optional<QString>& password = {});

    void closeTerminalSession(const QUuid& id);
    void closeChatSession(const QUuid& id);
    void closeMailSession(const QUuid& id);
    void closeForumsSession(const QUuid& id);

    // Both given: used as they are.  Otherwise the keyring login of the favourite as stored.
    std::optional<Login> credentials(const Favorite& favorite, const std::optional<QString>& username = {},
        const std::optional<QString>& password = {}) const;
    bool hasSavedCredentials(const Favorite& favorite) const;

    // After an account was registered on the board: marks the stored favourite.
    void markFavoriteAsTavren(const Favorite& favorite);
    // The board of the stored favourite was confirmed as a Tavren board: sets only its `isTavren`, so edits
    // made meanwhile stay.  Nothing when the favourite is gone or already marked.
    void favoriteConfirmedAsTavren(const QUuid& favoriteID);
    // A session's board answered as an ordinary one: kept with the favourite while its address is `address`.
    void keepServerTypeAnswer(const QUuid& favoriteID, const QString& address);

    void refreshFavoriteStatuses();

    // One deferred save of the open-session set: only once the restore has taken the saved lists, never while
    // terminating, and one for all changes of one turn of the event loop.
    void scheduleSaveSessionsForRestore();
    void saveSessionsForRestore();
    // Reads the four saved lists and the chat targets and removes them, in one write; from now on saves are
    // scheduled.
    RestoreLists takeRestoreLists();
    bool restoreListRead() const { return restoreListRead_; }

    // The application will terminate: local shells are hung up, every other terminal session is closed as
    // by the user; chat, mail and forums sessions end with the process.  All stay in their tables.
    void handleTermination();
    bool terminatingFlag() const { return terminatingFlag_; }
    // Its own flag or the application-wide one.
    bool isTerminating() const;

    void seedDefaultFavorite();
    void markFavoritesSeeded();
    void startBackgroundStatusCheck();

signals:
    // A favourite or a board status changed.
    void changed();
    void terminalSessionsChanged();
    void chatSessionsChanged();
    void mailSessionsChanged();
    void forumsSessionsChanged();

private:
    StatusMonitoring::LoginLookup loginLookup();
    void markViewClosedLater(View view, const Favorite& favorite);
    void installTavrenConfirmation(AppTerminalSession& session);
    template <typename Session> void retire(std::unique_ptr<Session> session);
    void saveUnlessTerminating();

    Defaults& defaults_;
    SessionFactory& sessions_;
    Scheduler& scheduler_;
    std::unique_ptr<FavoritesStore> favoritesStore_;
    std::unique_ptr<StatusMonitoring> favoriteStatus_;
    SessionTable<AppTerminalSession> terminalSessions_;
    SessionTable<AppChatSession> chatSessions_;
    SessionTable<AppMailSession> mailSessions_;
    SessionTable<AppForumsSession> forumsSessions_;
    bool restoreListRead_ = false;
    bool restoreSaveScheduled_ = false;
    bool terminatingFlag_ = false;
};

} // namespace tavren
