#pragma once

#include "app/StatusMonitoring.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"
#include "status/StatusProbe.h"
#include "status/StatusServices.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace tavren {

class Defaults;
class FavoritesStore;

// One stored status record per Tavren board, kept fresh by status probes and stored across launches under
// "com.tavren.client.favoriteStatus".  It also knows which native board windows are open, so that the home
// window does not count as unread what the user is looking at, and applies the small changes the user
// makes (a room read, a conversation closed, a mail marked) at once, before the next check.
//
// A board whose probe is running is never probed twice: another refresh waits for that probe's answer, and
// only a change the user made meanwhile (a room read) asks for one more check when it ends.  A record
// belongs to the board and login it was fetched for: it goes when the favourite's host, port or login name
// changes, or when the board has no login any more.  A board that does not speak the exchange (and has no
// record) is left alone for the rest of the run.  Records follow the favourites store: a deleted favourite's
// record goes, also at load.
//
// Main thread only.  `statusesChanged` and `openViewsChanged` follow every change of the two published
// tables, each followed by `statusChanged`.
class FavoriteStatusMonitor : public StatusMonitoring {
    Q_OBJECT

public:
    using Status = boardstatus::Status;
    using Game = boardstatus::Game;
    using Move = boardstatus::Move;
    using Board = boardstatus::Board;
    using MailItem = boardstatus::MailItem;
    using Room = boardstatus::Room;
    using DM = boardstatus::DM;
    using Person = boardstatus::Person;
    using Views = std::set<View>;

    enum class MailState { read, unread, deleted };

    static constexpr const char* storageKey = "com.tavren.client.favoriteStatus";

    struct Setup {
        Defaults* defaults = nullptr; // where the records are stored; the standard settings when none
        FavoritesStore* favorites = nullptr; // records of favourites not in it are dropped; none: kept
        StatusServices services = StatusServices::standard();
        // The login lookup of `refresh(favorites)` and of the checks that follow a read report.  When none:
        // the favourite's current record in the store, then its keyring login.
        LoginLookup logins;
        // Called with every probe before it starts (tests set its clock and certificate store here).
        std::function<void(StatusProbe&)> prepareProbe;
    };

    explicit FavoriteStatusMonitor(QObject* parent = nullptr);
    explicit FavoriteStatusMonitor(Setup setup, QObject* parent = nullptr);
    ~FavoriteStatusMonitor() override;

    const QHash<QUuid, Status>& statuses() const { return statuses_; }
    // Replaces every record and stores them.
    void setStatuses(QHash<QUuid, Status> statuses);
    const QHash<QUuid, Views>& openViews() const { return openViews_; }

    // The record as the home window shows it: the counts of the views open for the board read 0.
    std::optional<Status> status(const Favorite& favorite) const;
    std::optional<Status> status(const QUuid& favoriteID) const;

    void setViewOpen(View view, const QUuid& favoriteID) override;
    void removeOpenView(View view, const QUuid& favoriteID) override;

    void refresh(const QList<Favorite>& favorites);
    void refresh(const QList<Favorite>& favorites, const LoginLookup& logins) override;

    // The user has read a room or a conversation: its unread count leaves the record's chat count at once,
    // and the board is checked again.
    void markChatSeen(
        const std::optional<QString>& room, const std::optional<QString>& dm, const Favorite& favorite);
    void markChatSeen(const QUuid& favoriteID, const std::optional<QString>& room,
        const std::optional<QString>& partner) override;
    // The user closed the conversation with `with` (exact name) from the home window.
    void closeDM(const QString& with, const Favorite& favorite);
    // The same for a favourite of the store, by id; nothing happens for one the store does not hold.
    void closeDM(const QString& with, const QUuid& favoriteID);
    // The user marked or deleted a recent mail from the home window.
    void setMailState(qint64 id, const QUuid& favoriteID, MailState state);

    void persist();

    bool isUnsupported(const QUuid& favoriteID) const { return unsupported_.contains(favoriteID); }
    bool isInFlight(const QUuid& favoriteID) const { return inFlight_.contains(favoriteID); }

    // The stored form: one object keyed by upper-case UUID texts.  Decoding keeps every entry that decodes
    // under a UUID key; of two keys that spell one UUID, the first in key order.
    static QByteArray encode(const QHash<QUuid, Status>& statuses);
    static QHash<QUuid, Status> decode(const QByteArray& stored);
    // The name of a board in per-board stored state: host + "_" + port.
    static QString boardKey(const Favorite& favorite);
    // Whose record a probe of `favorite` with the login `username` fetches: board key, newline, user name.
    static QString ownerKey(const Favorite& favorite, const QString& username);

signals:
    void statusesChanged();
    void openViewsChanged();

private:
    void load();
    void handleProbeResult(const StatusProbe::Result& result, const Favorite& favorite,
        const QString& username, const LoginLookup& logins);
    // Another check once the running one ends, or one now.
    void recheck(const Favorite& favorite);
    bool belongsTo(const Status& status, const Favorite& favorite) const;
    void dropRecord(const QUuid& favoriteID);
    void applyUnreachable(const QUuid& favoriteID);
    void applyChatSeen(
        const QUuid& favoriteID, const std::optional<QString>& room, const std::optional<QString>& dm);
    void storeRecord(const QUuid& favoriteID, Status status);
    void announceStatuses();
    void pruneDeletedFavorites();
    std::optional<KeychainHelper::Login> defaultLogin(const Favorite& favorite) const;
    LoginLookup loginLookup() const;
    std::optional<Favorite> favoriteOf(const QUuid& favoriteID) const;
    Defaults& defaults() const;

    Setup setup_;
    QHash<QUuid, Status> statuses_;
    QSet<QUuid> unsupported_;
    QSet<QUuid> inFlight_;
    QSet<QUuid> rerun_;
    QHash<QUuid, Views> openViews_;
    std::map<QUuid, std::unique_ptr<StatusProbe>> probes_;
};

} // namespace tavren
