/*
 * Keeps the last known status of favourite boards, refreshes it by probing, and serves it with the
 * counts of open views hidden. refresh starts a StatusProbe per favourite, handleProbeResult takes
 * the answer, and storeRecord or dropRecord changes statuses_, emits the change signals and writes
 * the table to the defaults. What the user reads or deletes is applied to the stored record
 * through the same path, without waiting for the board. inFlight_, probes_ and rerun_ belong
 * together: they hold a favourite to one running probe and remember a check asked for meanwhile.
 */
#include "status/FavoriteStatusMonitor.h"

#include "favorites/FavoritesStore.h"
#include "platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace tavren {

namespace {

// Totals and per-item counts are separate numbers that need not agree, so 2 lowered by 3 gives 0
// and not -1.
void lowerNotBelowZero(qint64& count, qint64 by)
{
    count = std::max<qint64>(0, count - by);
}

bool isCheckable(const Favorite& favorite)
{
    return favorite.isTavren
        && (favorite.connectionProtocol == ConnectionProtocol::telnet
            || favorite.connectionProtocol == ConnectionProtocol::telnetTLS);
}

// Only the 36-character form: no braces, no other spelling a settings file might hold.
std::optional<QUuid> uuidOfKey(const QString& key)
{
    // The length is checked first because QUuid::fromString also takes the 38-character form with
    // braces.
    if (key.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(key);
    if (id.isNull())
        return std::nullopt;
    return id;
}

} // namespace

FavoriteStatusMonitor::FavoriteStatusMonitor(QObject* parent)
    : FavoriteStatusMonitor(Setup {}, parent)
{
}

FavoriteStatusMonitor::FavoriteStatusMonitor(Setup setup, QObject* parent)
    : StatusMonitoring(parent)
    , setup_(std::move(setup))
{
    // load emits nothing, so the records are simply in place when the constructor returns. It
    // drops records of deleted favourites once; later changes to the store arrive through the
    // connection.
    load();
    if (setup_.favorites)
        connect(setup_.favorites, &FavoritesStore::favoritesChanged, this,
            &FavoriteStatusMonitor::pruneDeletedFavorites);
}

FavoriteStatusMonitor::~FavoriteStatusMonitor() = default;

Defaults& FavoriteStatusMonitor::defaults() const
{
    return setup_.defaults ? *setup_.defaults : Defaults::standard();
}

// MARK: stored form

QByteArray FavoriteStatusMonitor::encode(const QHash<QUuid, Status>& statuses)
{
    // decode accepts 36-character keys alone, so idText has to yield that form for a record to
    // survive a restart.
    QJsonObject object;
    for (auto it = statuses.begin(); it != statuses.end(); ++it)
        object.insert(Favorite::idText(it.key()), it.value().toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QHash<QUuid, FavoriteStatusMonitor::Status> FavoriteStatusMonitor::decode(const QByteArray& stored)
{
    // Entry by entry: one record that does not decode (a newer or damaged one) costs only itself.
    QHash<QUuid, Status> statuses;
    const QJsonObject object = QJsonDocument::fromJson(stored).object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::optional<QUuid> id = uuidOfKey(it.key());
        // Two keys that differ in letter case name the same id; the first that decodes is kept.
        if (!id || statuses.contains(*id) || !it.value().isObject())
            continue;
        if (std::optional<Status> status = Status::fromJson(it.value().toObject()))
            statuses.insert(*id, std::move(*status));
    }
    return statuses;
}

void FavoriteStatusMonitor::load()
{
    const QVariant stored = defaults().value(QLatin1String(storageKey));
    if (!stored.isValid())
        return;
    const QByteArray text
        = stored.typeId() == QMetaType::QByteArray ? stored.toByteArray() : stored.toString().toUtf8();
    // Data that is no JSON object at all stays as it is until the next change replaces it.
    if (!QJsonDocument::fromJson(text).isObject())
        return;
    statuses_ = decode(text);
    if (setup_.favorites) {
        // Records of favourites deleted before this run (by an older version, or while it did not run).
        statuses_.removeIf([&](const auto& entry) { return !setup_.favorites->favorite(entry.key()); });
    }
    // Written back even if nothing was pruned, so entries that decode refused leave the stored
    // form as well.
    persist();
}

void FavoriteStatusMonitor::persist()
{
    defaults().setValue(QLatin1String(storageKey), QString::fromUtf8(encode(statuses_)));
}

void FavoriteStatusMonitor::setStatuses(QHash<QUuid, Status> statuses)
{
    statuses_ = std::move(statuses);
    // The signals go out before the table is written. persist encodes statuses_ as it stands
    // afterwards, so a change made by a directly connected slot is stored too.
    announceStatuses();
    persist();
}

void FavoriteStatusMonitor::storeRecord(const QUuid& favoriteID, Status status)
{
    statuses_.insert(favoriteID, std::move(status));
    announceStatuses();
    persist();
}

void FavoriteStatusMonitor::announceStatuses()
{
    emit statusesChanged();
    emit statusChanged();
}

// Connected only when there is a store, hence no null test. Drops records of deleted favourites
// and of those that now point at another board or login, and announces all removals together.
void FavoriteStatusMonitor::pruneDeletedFavorites()
{
    const qsizetype removed = statuses_.removeIf([&](const auto& entry) {
        const std::optional<Favorite> favorite = setup_.favorites->favorite(entry.key());
        return !favorite || !belongsTo(entry.value(), *favorite);
    });
    if (removed == 0)
        return;
    announceStatuses();
    persist();
}

QString FavoriteStatusMonitor::boardKey(const Favorite& favorite)
{
    return favorite.host + u'_' + QString::number(favorite.port);
}

// The newline parts board from login: host bbs, port 23 and login sysop give bbs_23, a newline,
// sysop. belongsTo takes this apart again, so the two must change together.
QString FavoriteStatusMonitor::ownerKey(const Favorite& favorite, const QString& username)
{
    return boardKey(favorite) + u'\n' + username;
}

bool FavoriteStatusMonitor::belongsTo(const Status& status, const Favorite& favorite) const
{
    if (!status.fetchedFor)
        return true;
    // With bbs_23, a newline and sysop the split is 6: first(6) is the board and sliced(7) the
    // login. Without a newline the board comes out empty, which equals no boardKey, since that
    // holds at least the underscore.
    const qsizetype split = status.fetchedFor->indexOf(u'\n');
    const QString board = status.fetchedFor->first(std::max<qsizetype>(split, 0));
    if (board != boardKey(favorite))
        return false;
    // A favourite without a name of its own uses the keyring's login, which the next check looks up.
    return !favorite.username || split < 0 || status.fetchedFor->sliced(split + 1) == *favorite.username;
}

// Silent when there was nothing to drop, so refresh can come here repeatedly for a favourite
// without a login and cause no signals or writes.
void FavoriteStatusMonitor::dropRecord(const QUuid& favoriteID)
{
    if (statuses_.remove(favoriteID) == 0)
        return;
    announceStatuses();
    persist();
}

// MARK: what the home window reads

std::optional<FavoriteStatusMonitor::Status> FavoriteStatusMonitor::status(const Favorite& favorite) const
{
    return status(favorite.id);
}

std::optional<FavoriteStatusMonitor::Status> FavoriteStatusMonitor::status(const QUuid& favoriteID) const
{
    const auto stored = statuses_.constFind(favoriteID);
    if (stored == statuses_.constEnd())
        return std::nullopt;
    // The counts are hidden in a copy. The stored record keeps them, so they show again when the
    // view closes unless the record has changed by then.
    Status shown = *stored;
    const Views open = openViews_.value(favoriteID);
    if (open.contains(View::messages))
        shown.messages = 0;
    if (open.contains(View::mail))
        shown.mail = 0;
    if (open.contains(View::chat))
        shown.chat = 0;
    return shown;
}

// A view is held once per favourite, not counted: two opens are undone by one removeOpenView.
void FavoriteStatusMonitor::setViewOpen(View view, const QUuid& favoriteID)
{
    openViews_[favoriteID].insert(view);
    emit openViewsChanged();
    emit statusChanged();
}

void FavoriteStatusMonitor::removeOpenView(View view, const QUuid& favoriteID)
{
    const auto views = openViews_.find(favoriteID);
    if (views == openViews_.end() || views->erase(view) == 0)
        return;
    emit openViewsChanged();
    emit statusChanged();
}

// MARK: checking

std::optional<KeychainHelper::Login> FavoriteStatusMonitor::defaultLogin(const Favorite& favorite) const
{
    // The caller's favourite may be an older copy, so the store's current one decides which login
    // is looked up. The copy serves when there is no store or the favourite is gone from it.
    const Favorite current
        = setup_.favorites ? setup_.favorites->favorite(favorite.id).value_or(favorite) : favorite;
    return KeychainHelper::loadCredential(current.host, int(current.port), current.usesTLS, current.username);
}

StatusMonitoring::LoginLookup FavoriteStatusMonitor::loginLookup() const
{
    if (setup_.logins)
        return setup_.logins;
    // The lookup is copied into the probe's completion and could outlive this object, so it holds
    // a QPointer and answers no login once the monitor is destroyed.
    QPointer<const FavoriteStatusMonitor> self(this);
    return [self](const Favorite& favorite) -> std::optional<KeychainHelper::Login> {
        return self ? self->defaultLogin(favorite) : std::nullopt;
    };
}

void FavoriteStatusMonitor::refresh(const QList<Favorite>& favorites)
{
    refresh(favorites, loginLookup());
}

void FavoriteStatusMonitor::refresh(const QList<Favorite>& favorites, const LoginLookup& logins)
{
    for (const Favorite& favorite : favorites) {
        if (!isCheckable(favorite) || unsupported_.contains(favorite.id))
            continue;
        // The running probe's answer is as fresh as a new one would be.
        if (inFlight_.contains(favorite.id))
            continue;
        const std::optional<KeychainHelper::Login> login = logins ? logins(favorite) : std::nullopt;
        if (!login) {
            // The login the record was fetched with is gone (its account deleted, say).
            dropRecord(favorite.id);
            continue;
        }
        // Marked before the probe starts, so a favourite listed twice is probed once, and a
        // completion that came during start() would find its entries.
        inFlight_.insert(favorite.id);
        QPointer<FavoriteStatusMonitor> self(this);
        auto probe = std::make_unique<StatusProbe>(
            favorite, login->username, login->password,
            [self, favorite, username = login->username, logins](const StatusProbe::Result& result) {
                if (self)
                    self->handleProbeResult(result, favorite, username, logins);
            },
            setup_.services);
        if (setup_.prepareProbe)
            setup_.prepareProbe(*probe);
        // The pointer moves into probes_, so the reference is taken first.
        StatusProbe& started = *probe;
        probes_[favorite.id] = std::move(probe);
        started.start();
    }
}

// A running probe may have read the board before the user's change, so its answer is not enough:
// rerun_ makes handleProbeResult start another check after it. Several requests during one probe
// lead to a single further check.
void FavoriteStatusMonitor::recheck(const Favorite& favorite)
{
    if (inFlight_.contains(favorite.id))
        rerun_.insert(favorite.id);
    else
        refresh({ favorite }, loginLookup());
}

void FavoriteStatusMonitor::handleProbeResult(const StatusProbe::Result& result, const Favorite& favorite,
    const QString& username, const LoginLookup& logins)
{
    const QUuid id = favorite.id;
    // Cleared first, because the refresh at the end skips a favourite that is still in flight.
    inFlight_.remove(id);
    if (auto probe = probes_.find(id); probe != probes_.end()) {
        // The probe is still inside its completion: it goes once that has returned.
        probe->second.release()->deleteLater();
        probes_.erase(probe);
    }

    switch (result.kind) {
    case StatusProbe::Result::Kind::status: {
        // A favourite changed while it was checked gets no record of the board or login it had.
        const std::optional<Favorite> current = favoriteOf(id);
        // A favourite without a username of its own takes the one used for the check, so in effect
        // the board alone is compared. The break leaves the switch, not the method, and a pending
        // rerun still happens.
        if (current
            && ownerKey(*current, current->username.value_or(username)) != ownerKey(favorite, username))
            break;
        Status status = *result.status;
        status.fetchedFor = ownerKey(favorite, username);
        storeRecord(id, std::move(status));
        // The count is read from `result`, as `status` has been moved away.
        setup_.services.notifications->setMailCount(result.status->mail, id);
        break;
    }
    case StatusProbe::Result::Kind::unsupported:
        // A board that already has a record keeps it and goes on being checked; one without a
        // record goes into unsupported_, which refresh passes over.
        if (!statuses_.contains(id)) {
            unsupported_.insert(id);
            statuses_.remove(id);
            announceStatuses();
            persist();
        }
        break;
    case StatusProbe::Result::Kind::failed:
        break;
    case StatusProbe::Result::Kind::unreachable:
        applyUnreachable(id);
        break;
    }

    if (rerun_.remove(id))
        refresh({ favorite }, logins);
}

void FavoriteStatusMonitor::applyUnreachable(const QUuid& favoriteID)
{
    const auto stored = statuses_.constFind(favoriteID);
    if (stored == statuses_.constEnd())
        return;
    // Who is online and what is being played are not known any more; what the user has waiting still is.
    Status status = *stored;
    // Working on a copy of the stored record keeps fetchedFor, the mail and chat counts and the
    // waiting moves as they were.
    status.offline = true;
    status.onlineCount = 0;
    status.online.clear();
    status.clubPlaying = 0;
    for (Game& game : status.games)
        game.playing = 0;
    for (Room& room : status.chatRooms)
        room.people.clear();
    storeRecord(favoriteID, std::move(status));
}

// MARK: what the user did

std::optional<Favorite> FavoriteStatusMonitor::favoriteOf(const QUuid& favoriteID) const
{
    return setup_.favorites ? setup_.favorites->favorite(favoriteID) : std::nullopt;
}

// The record is adjusted before the new check, so the counts fall without waiting for the board;
// the check then brings the board's own numbers.
void FavoriteStatusMonitor::markChatSeen(
    const QUuid& favoriteID, const std::optional<QString>& room, const std::optional<QString>& partner)
{
    applyChatSeen(favoriteID, room, partner);
    // A favourite the store no longer has is not checked again.
    if (std::optional<Favorite> favorite = favoriteOf(favoriteID))
        recheck(*favorite);
}

// Needs no store: the favourite passed in is the one checked again.
void FavoriteStatusMonitor::markChatSeen(
    const std::optional<QString>& room, const std::optional<QString>& dm, const Favorite& favorite)
{
    applyChatSeen(favorite.id, room, dm);
    recheck(favorite);
}

// A direct message is tried first, and the room is looked at if no conversation matched. With chat
// at 5 and 3 unread in the room, the room goes to 0 and chat to 2.
void FavoriteStatusMonitor::applyChatSeen(
    const QUuid& favoriteID, const std::optional<QString>& room, const std::optional<QString>& dm)
{
    const auto stored = statuses_.constFind(favoriteID);
    if (stored == statuses_.constEnd())
        return;
    Status status = *stored;
    qint64 seen = 0;
    bool matched = false;
    if (dm) {
        const auto conversation = std::find_if(status.dms.begin(), status.dms.end(),
            [&](const DM& d) { return d.with.compare(*dm, Qt::CaseInsensitive) == 0; });
        if (conversation != status.dms.end()) {
            matched = true;
            seen = conversation->unread;
            conversation->unread = 0;
        }
    }
    if (!matched && room) {
        // One leading # is cut off and case is ignored, so "#lobby" finds a room recorded as
        // "Lobby".
        const QString name = room->startsWith(u'#') ? room->mid(1) : *room;
        const auto found = std::find_if(status.chatRooms.begin(), status.chatRooms.end(),
            [&](const Room& r) { return r.room.compare(name, Qt::CaseInsensitive) == 0; });
        if (found != status.chatRooms.end() && found->unread > 0) {
            seen = found->unread;
            found->unread = 0;
        }
    }
    // Nothing was unread, or nothing matched: the record is unchanged, and the signals and the
    // write are spared.
    if (seen == 0)
        return;
    lowerNotBelowZero(status.chat, seen);
    storeRecord(favoriteID, std::move(status));
}

void FavoriteStatusMonitor::closeDM(const QString& with, const Favorite& favorite)
{
    const auto stored = statuses_.constFind(favorite.id);
    if (stored == statuses_.constEnd())
        return;
    Status status = *stored;
    const auto first
        = std::find_if(status.dms.cbegin(), status.dms.cend(), [&](const DM& dm) { return dm.with == with; });
    if (first == status.dms.cend())
        return;
    // The time is taken before removeIf, which invalidates `first`. A conversation without a time
    // is passed on as having none.
    const std::optional<QDateTime> at
        = first->at ? std::optional(boardstatus::toDateTime(*first->at)) : std::nullopt;
    setup_.services.chat->markDMClosed(with, at, boardKey(favorite));
    status.dms.removeIf([&](const DM& dm) { return dm.with == with; });
    storeRecord(favorite.id, std::move(status));
}

// Does nothing when there is no store or it no longer holds the favourite.
void FavoriteStatusMonitor::closeDM(const QString& with, const QUuid& favoriteID)
{
    if (std::optional<Favorite> favorite = favoriteOf(favoriteID))
        closeDM(with, *favorite);
}

void FavoriteStatusMonitor::setMailState(qint64 id, const QUuid& favoriteID, MailState state)
{
    const auto stored = statuses_.constFind(favoriteID);
    if (stored == statuses_.constEnd())
        return;
    Status status = *stored;
    const auto mail = std::find_if(status.recentMail.begin(), status.recentMail.end(),
        [&](const MailItem& item) { return item.id == id; });
    if (mail == status.recentMail.end())
        return;
    // The total covers unread mail, so from 3, deleting an unread message gives 2 and deleting a
    // read one leaves 3.
    if (state == MailState::deleted) {
        if (mail->unread)
            lowerNotBelowZero(status.mail, 1);
        status.recentMail.erase(mail);
    } else {
        const bool unread = state == MailState::unread;
        // The total moves when the flag really changes, so marking a message read twice lowers it
        // once.
        if (mail->unread != unread) {
            mail->unread = unread;
            if (unread)
                ++status.mail;
            else
                lowerNotBelowZero(status.mail, 1);
        }
    }
    // Read before `status` is moved into storeRecord, after which its contents cannot be relied
    // on.
    const qint64 count = status.mail;
    storeRecord(favoriteID, std::move(status));
    setup_.services.notifications->setMailCount(count, favoriteID);
}

} // namespace tavren
