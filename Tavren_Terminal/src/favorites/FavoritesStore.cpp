/*
 * Holds the favourites in memory and mirrors them to the settings as one JSON array. Loading
 * decodes element by element and, when something had to be dropped, keeps the raw bytes until the
 * next save copies them to a second key, so that a partial read does not destroy what it could not
 * understand. The editing methods change the list, announce the change and then save, and saving
 * also republishes the share list.
 */
#include "favorites/FavoritesStore.h"

#include "connections/KeychainHelper.h"
#include "favorites/PushForgetting.h"
#include "favorites/ShareBoard.h"
#include "platform/Defaults.h"

#include "TavrenANSI/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace tavren {

namespace {

void logDecodeFailure(const QString& description)
{
    Log::debug([&] { return "[FavoritesStore] failed to decode favorites: " + description.toStdString(); });
}

struct Decoded {
    QList<Favorite> favorites;
    bool droppedAny = false;
};

// Element by element: one damaged element, or a protocol of a newer build, costs that element only.
Decoded decodeList(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        logDecodeFailure(parseError.errorString());
        // Nothing was recovered, yet the flag is set, so load keeps the bytes and the first save
        // does not simply overwrite them.
        return { {}, true };
    }
    if (!document.isArray()) {
        logDecodeFailure(QStringLiteral("the stored value is not a list"));
        return { {}, true };
    }
    Decoded decoded;
    const QJsonArray array = document.array();
    for (qsizetype index = 0; index < array.size(); ++index) {
        // This text is what gets logged for an element that is not an object, because fromJson is
        // then not called to replace it.
        QString error = QStringLiteral("not an object");
        std::optional<Favorite> favorite
            = array[index].isObject() ? Favorite::fromJson(array[index].toObject(), &error) : std::nullopt;
        if (favorite) {
            decoded.favorites.append(*favorite);
        } else {
            logDecodeFailure(QStringLiteral("element %1: %2").arg(index).arg(error));
            decoded.droppedAny = true;
        }
    }
    return decoded;
}

QByteArray encodeList(const QList<Favorite>& favorites)
{
    QJsonArray array;
    for (const Favorite& favorite : favorites)
        array.append(favorite.toJson());
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

FavoritesStore::Services FavoritesStore::standardServices()
{
    return { &Defaults::standard(), &ShareBoard::sharedDefaults(), &PushForgetting::standard() };
}

FavoritesStore::FavoritesStore(const QString& storageKey, QObject* parent)
    : FavoritesStore(storageKey, standardServices(), parent)
{
}

FavoritesStore::FavoritesStore(const QString& storageKey, const Services& services, QObject* parent)
    : QObject(parent)
    , storageKey_(storageKey)
    , services_(services)
{
    load();
}

std::optional<Favorite> FavoritesStore::favorite(const QUuid& id) const
{
    for (const Favorite& each : favorites_) {
        if (each.id == id)
            return each;
    }
    return std::nullopt;
}

void FavoritesStore::load()
{
    unreadable_.reset();
    if (!services_.defaults->contains(storageKey_)) {
        favorites_.clear();
        emit favoritesChanged();
        return;
    }
    const QByteArray bytes = services_.defaults->dataValue(storageKey_);
    Decoded decoded = decodeList(bytes);
    // Must be set before backfillUsernames below, which may save at once and would otherwise
    // overwrite the damaged list without a copy.
    if (decoded.droppedAny)
        unreadable_ = bytes;
    favorites_ = std::move(decoded.favorites);
    emit favoritesChanged();
    backfillUsernames();
    // Needed besides the backfill, which saves, and so publishes, only when it found a user name.
    publishShareList();
}

void FavoritesStore::save()
{
    setAsideUnreadable();
    services_.defaults->setValue(storageKey_, encodeList(favorites_));
    publishShareList();
}

bool FavoritesStore::add(const Favorite& favorite)
{
    if (!favorite.hasStorablePort())
        return false;
    favorites_.append(favorite);
    emit favoritesChanged();
    save();
    return true;
}

bool FavoritesStore::update(const Favorite& favorite)
{
    if (!favorite.hasStorablePort())
        return false;
    // Replaces the first element with the id, whereas remove takes out every one.
    for (Favorite& stored : favorites_) {
        if (stored.id == favorite.id) {
            stored = favorite;
            emit favoritesChanged();
            save();
            return true;
        }
    }
    return false;
}

// The login check runs while the list still holds the deleted element, which sharesLogin skips by
// its id.
void FavoritesStore::remove(const Favorite& favorite)
{
    // The argument may be an element of the list itself.
    const Favorite deleted = favorite;
    // A port the keyring never saw cannot name a login, and would be narrowed on the way there.
    if (deleted.username && deleted.hasConnectablePort() && !sharesLogin(deleted))
        KeychainHelper::deleteCredential(deleted.host, int(deleted.port), deleted.usesTLS, *deleted.username);
    services_.push->forgetBoard(deleted);
    favorites_.removeIf([&](const Favorite& each) { return each.id == deleted.id; });
    emit favoritesChanged();
    save();
}

// With A, B, C, D, moving from 1 to destination 3 puts B before D: taking B out shifts D to index
// 2, so the final index is 2 and the result is A, C, B, D. A destination equal to `from` or `from`
// + 1 leaves the order alone and emits no signal.
void FavoritesStore::move(qsizetype from, qsizetype destination)
{
    if (from < 0 || from >= favorites_.size() || destination < 0 || destination > favorites_.size())
        return;
    // QList::move takes the final index of the element.
    const qsizetype to = destination > from ? destination - 1 : destination;
    if (to != from) {
        favorites_.move(from, to);
        emit favoritesChanged();
    }
    save();
}

// Compares the parts that name a keyring login. Host names match without regard to case, user
// names exactly.
bool FavoritesStore::sharesLogin(const Favorite& deleted) const
{
    for (const Favorite& other : favorites_) {
        if (other.id != deleted.id && other.username == deleted.username && other.port == deleted.port
            && other.usesTLS == deleted.usesTLS && other.host.compare(deleted.host, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Asks the keyring for the login of favourites stored without a user name. Local shells are
// skipped, and so are ports outside the connectable range, which the conversion to int could
// narrow. One signal and one save after the loop cover all the names found.
void FavoritesStore::backfillUsernames()
{
    bool changed = false;
    for (Favorite& favorite : favorites_) {
        if (favorite.username || favorite.connectionProtocol == ConnectionProtocol::localShell
            || !favorite.hasConnectablePort())
            continue;
        if (std::optional<KeychainHelper::Login> login
            = KeychainHelper::loadCredential(favorite.host, int(favorite.port), favorite.usesTLS)) {
            favorite.username = login->username;
            changed = true;
        }
    }
    if (changed) {
        emit favoritesChanged();
        save();
    }
}

void FavoritesStore::setAsideUnreadable()
{
    if (!unreadable_)
        return;
    services_.defaults->setValue(unreadableKey(), *unreadable_);
    Log::debug([&] {
        return "[FavoritesStore] kept the unreadable stored favorites under " + unreadableKey().toStdString();
    });
    // Cleared so that later saves do not write the same copy again.
    unreadable_.reset();
}

void FavoritesStore::publishShareList()
{
    ShareBoard::publish(favorites_, *services_.shareSuite);
}

} // namespace tavren
