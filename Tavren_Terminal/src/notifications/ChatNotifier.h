#pragma once

#include "notifications/NotificationCenter.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <optional>

namespace tavren {

class Defaults;
struct Favorite;

// The board a chat event belongs to: all the notifier needs of a favourite.
struct ChatBoard {
    QUuid id;
    QString name;

    static ChatBoard of(const Favorite& favorite);
};

// What the notifier reads of a live chat session to tell whether a conversation is on screen.
struct ChatSessionState {
    QUuid favoriteID;
    bool isChatConnected = false;
    std::optional<QString> viewingDMUser; // the partner shown; absent while a room is shown
    std::optional<QString> chatChannelName; // the room shown
};

// The one chat notifier: it turns the boards' chat events into desktop notifications, keeps the unread chat
// and mail counts per board and the launcher badge made of them, the muted boards, the ids already handled
// per board, and the last clicked notification until the home window takes it.  It is the delegate of the
// notification centre: local notifications pass its presentation test, clicks come back to it.
//
// Events come in three ways: a chat session's "notification" event and the terminal's in-terminal chat
// event (`handleNotificationEvent`), and each new entry of a status reply (`notifyChatMessage`).  A chat
// session registers with `registerSession`, giving itself (held weakly) and a reader of its state.
//
// Main thread only; `openChatFromNotification` is emitted there.
class ChatNotifier : public QObject, public NotificationCenterDelegate {
    Q_OBJECT

public:
    // The application-wide broadcast that a clicked notification waits in `pendingTap`.
    static constexpr const char* openChatFromNotificationName = "openChatFromNotification";
    static constexpr const char* seenKeyPrefix = "chatNotifySeen_";
    static constexpr const char* mutedBoardsKey = "mutedBoardIDs";

    struct Services {
        Defaults* defaults = nullptr;
        NotificationCenter* center = nullptr;
        DockBadge* badge = nullptr;
        // Whether the application has the focus; without one, it never has.
        std::function<bool()> isApplicationActive;
        // Brings the application forward, ahead of other programs.
        std::function<void()> activateApplication;
        // Drops a muted board's push registration (the registrar's `forgetBoard`).
        std::function<void(const QUuid&)> forgetBoard;
        // Runs a keyring job away from the main thread; without one, the job runs in place.  The keyring
        // answers over D-Bus, and the first answer of a session can take as long as starting the keyring.
        std::function<void(std::function<void()>)> runInBackground;
    };

    explicit ChatNotifier(Services services, QObject* parent = nullptr);
    ~ChatNotifier() override;

    // The process's notifier: the standard settings, the desktop's notification server, the launcher
    // entry and the push registrar.  The application adds how it tells and takes the focus.
    static ChatNotifier& shared();
    void setApplicationHooks(std::function<bool()> isActive, std::function<void()> activate);

    static void registerDefaults(Defaults& defaults);
    // When the push store is first read: only boards of our own server leave anything in it, so a launch
    // without one of them among the favourites leaves the keyring (and its libraries) alone until a board
    // reports an unread count.
    enum class StoreReading { atStart, whenFirstNeeded };
    static StoreReading storeReadingFor(const QList<Favorite>& favorites);
    // The delegate role, the sound name for the push service, the unread counts from the push store, the
    // badge.  Once at start-up.  The keyring is read and written through `runInBackground`; the stored
    // counts join those seen since then on the main thread, and the notifier must outlive that job (the
    // shared one lives as long as the process).
    void start(StoreReading reading = StoreReading::atStart);

    // Keeps `session` weakly; `state` is read only while it lives.
    void registerSession(QObject* session, std::function<ChatSessionState()> state);

    // A "notification" event of a chat or terminal session: counted and shown once per id.
    void handleNotificationEvent(const QJsonObject& event, const std::optional<ChatBoard>& board);
    // Shows one notification ("from", "room", "dm", "body", "id"), unless off, muted or on screen.
    void notifyChatMessage(const QJsonObject& message, const ChatBoard& board);

    // The larger of the settings' "chatNotifySeen_" value and the push store's; absent while the settings
    // hold none.
    std::optional<qint64> lastSeenNotificationID(const QUuid& favoriteID) const;
    void setLastSeenNotificationID(qint64 id, const QUuid& favoriteID);

    const QHash<QUuid, qint64>& unread() const { return unread_; }
    // The board's unread chat count as the status exchange found it (memory only).
    void setUnread(qint64 count, const QUuid& favoriteID);
    const QHash<QUuid, qint64>& mail() const { return mail_; }
    void setMailCount(qint64 count, const QUuid& favoriteID);
    // Also runs by itself when a badge switch or the muted list changes; a change of the sound switch or
    // name is told to the push store the same way.
    void updateDockBadge();
    void adoptStoredUnread(const QHash<QUuid, qint64>& stored);

    // The badge label for these counts and settings: none at 0.
    static std::optional<QString> badgeLabel(
        const QHash<QUuid, qint64>& unread, const QHash<QUuid, qint64>& mail, const Defaults& defaults);

    // "none" when sounds are off, else the chosen name or "wing-flap".
    static QString effectiveSoundName(const Defaults& defaults);

    // The pieces between the commas, empty ones dropped, nothing trimmed.
    static QSet<QString> mutedBoardIDs(const std::optional<QString>& text);
    static bool isBoardMuted(const Defaults& defaults, const QUuid& favoriteID);
    bool isBoardMuted(const QUuid& favoriteID) const;
    void setBoardMuted(const QUuid& favoriteID, bool muted);

    // The targets of the last clicked notification ("favorite", "room", "dm"); the home window takes it.
    const std::optional<QVariantMap>& pendingTap() const { return pendingTap_; }
    std::optional<QVariantMap> takePendingTap();

    // Whether the conversation is on screen: the application active and a connected session of the board
    // showing it.  Without a partner, the room is compared (an absent room as empty text).
    bool isOnScreen(const QUuid& favoriteID, const std::optional<QString>& room,
        const std::optional<QString>& dmPartner) const;

    void willPresent(
        const NotificationRequest& request, std::function<void(Presentation)> completion) override;
    void didReceive(const QVariantMap& userInfo, std::function<void()> completion) override;

    // The notification a chat message makes, settings and sessions as they are.
    NotificationRequest makeRequest(const QJsonObject& message, const ChatBoard& board) const;

signals:
    void openChatFromNotification(const QVariantMap& tap);

private:
    void settingChanged(const QString& key);
    // Shares the sound name with the push store and adopts its unread counts; once.
    void readStore();

    struct WeakChatSession {
        QPointer<QObject> session;
        std::function<ChatSessionState()> state;
    };

    QList<ChatSessionState> liveSessions() const;
    bool isApplicationActive() const;
    Presentation pushDecision(qint64 pushID, const QUuid& favoriteID, const std::optional<QString>& room,
        const std::optional<QString>& dmPartner);

    Services services_;
    QList<WeakChatSession> sessions_;
    QHash<QUuid, qint64> unread_;
    // Counts the sound name's writes after a setting changed, so that start-up's job, which may run later,
    // never puts an older name over a newer one.
    std::atomic<int> soundNameChanges_ { 0 };
    bool storeRead_ = false;
    QHash<QUuid, qint64> mail_;
    std::optional<QVariantMap> pendingTap_;
};

} // namespace tavren
