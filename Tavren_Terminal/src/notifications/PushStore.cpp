/*
 * Stores the push data as items of the preferred secret store: the device, the sound name and the
 * unread counts have one item each, and every board has its own record and seen mark. Most access
 * goes through read and write, with JSON or plain text as the item's bytes. The decoders are
 * strict: a record with a missing or mistyped required field gives nothing, not a half-filled
 * value. Changes to the counts and seen marks read, compare and write under StoreLock. For an
 * incoming push, open finds the board by its handle, unseals the text with that board's key and
 * parses the payload.
 */
#include "notifications/PushStore.h"

#include "notifications/PushBox.h"

#include <QDir>
#include <QJsonDocument>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

namespace tavren {

namespace {

// This spelling, upper case without braces, is part of the account names and the JSON keys.
// Accounts are looked up as text, so another spelling would miss the items already stored.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Valid JSON that is not an object, such as an array, gives nothing, just as broken JSON does.
std::optional<QJsonObject> jsonObject(const QByteArray& bytes)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// A missing key, a null and a number all give nothing; an empty string counts as text and passes.
std::optional<QString> requiredText(const QJsonObject& object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// A JSON number that is a whole number within 64 bits.  Every count our writers store reads back exactly,
// the largest included; a fraction or a number beyond 64 bits is not a count.
std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger answers its default for anything else: two defaults tell that from a stored value.
    const qint64 first = value.toInteger(0);
    // For 2.5 the two calls answer 0 and 1, so it is refused; a stored 0 answers 0 both times and
    // is kept.
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}

// The push service changes "unread" and "seen-" items too: their read-change-write runs under a lock file
// both programs take.  A lock that cannot be had in time does not stop the write: a lost count is better
// than a lost message.
class StoreLock {
public:
    StoreLock()
        : lock_(lockPath())
    {
        // A lock older than 10 seconds counts as stale and may be taken over. The wait below lasts
        // 2 seconds at most, and QLockFile releases a lock it holds when it is destroyed at the
        // end of the caller's scope.
        lock_.setStaleLockTime(10'000);
        lock_.tryLock(2'000);
    }

private:
    static QString lockPath()
    {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/tavren");
        // QLockFile does not create folders, so the folder has to exist before the first lock.
        QDir().mkpath(folder);
        return folder + QStringLiteral("/com.tavren.push.lock");
    }

    QLockFile lock_;
};

} // namespace

QByteArray PushStore::Device::encoded() const
{
    return compact(
        { { "id", id }, { "secret", secret }, { "token", token }, { "environment", environment } });
}

std::optional<PushStore::Device> PushStore::Device::decode(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = jsonObject(bytes);
    if (!object)
        return std::nullopt;
    const auto id = requiredText(*object, QLatin1String("id"));
    const auto secret = requiredText(*object, QLatin1String("secret"));
    const auto token = requiredText(*object, QLatin1String("token"));
    const auto environment = requiredText(*object, QLatin1String("environment"));
    if (!id || !secret || !token || !environment)
        return std::nullopt;
    return Device { *id, *secret, *token, *environment };
}

QByteArray PushStore::Board::encoded() const
{
    QJsonObject object {
        { "handle", handle },
        { "key", key },
        { "favorite", uuidText(favorite) },
        { "name", name },
    };
    // A board without a user has no "user" key at all, which decode reads back as no user.
    if (user)
        object.insert("user", *user);
    return compact(object);
}

std::optional<PushStore::Board> PushStore::Board::decode(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = jsonObject(bytes);
    if (!object)
        return std::nullopt;
    const auto handle = requiredText(*object, QLatin1String("handle"));
    const auto key = requiredText(*object, QLatin1String("key"));
    const auto favorite = requiredText(*object, QLatin1String("favorite"));
    const auto name = requiredText(*object, QLatin1String("name"));
    if (!handle || !key || !favorite || !name)
        return std::nullopt;
    // Text that is not a UUID gives a null id, and the whole record is refused.
    const QUuid id = QUuid::fromString(*favorite);
    if (id.isNull())
        return std::nullopt;
    Board board { *handle, *key, id, *name, std::nullopt };
    // The one optional field: text is kept, a missing key or null means no user, and a value of
    // another type refuses the record.
    const QJsonValue user = object->value(QLatin1String("user"));
    if (user.isString())
        board.user = user.toString();
    else if (!user.isUndefined() && !user.isNull())
        return std::nullopt;
    return board;
}

QString PushStore::boardAccount(const QUuid& favoriteID)
{
    return QLatin1String(boardAccountPrefix) + uuidText(favoriteID);
}

QString PushStore::seenAccount(const QUuid& favoriteID)
{
    return QLatin1String(seenAccountPrefix) + uuidText(favoriteID);
}

// Without an account the query names the service alone. allBoards searches this way, and remove
// without an account passes on the same service-wide query.
SecretQuery PushStore::query(const std::optional<QString>& account)
{
    return { QLatin1String(service), account };
}

std::optional<QByteArray> PushStore::read(const QString& account)
{
    const SecretLookup found = SecretStore::preferred().find(query(account));
    // An absent item and a failed lookup look the same to callers: nothing.
    if (found.status != SecretStatus::Ok || !found.item)
        return std::nullopt;
    return found.item->secret;
}

void PushStore::write(const QString& account, const std::optional<QByteArray>& bytes)
{
    // No bytes means no write; the stored item stays as it is and is not removed.
    if (!bytes)
        return;
    SecretStore::preferred().store({ QLatin1String(service), account, *bytes,
        QStringLiteral("Tavren Terminal push: ") + account, QStringLiteral("Tavren push data") });
}

void PushStore::remove(const std::optional<QString>& account)
{
    SecretStore::preferred().remove(query(account));
}

std::optional<PushStore::Board> PushStore::board(const QUuid& favoriteID)
{
    const std::optional<QByteArray> bytes = read(boardAccount(favoriteID));
    return bytes ? Board::decode(*bytes) : std::nullopt;
}

void PushStore::save(const Board& board)
{
    write(boardAccount(board.favorite), board.encoded());
}

std::optional<PushStore::Device> PushStore::device()
{
    const std::optional<QByteArray> bytes = read(QLatin1String(deviceAccount));
    return bytes ? Device::decode(*bytes) : std::nullopt;
}

void PushStore::saveDevice(const Device& device)
{
    write(QLatin1String(deviceAccount), device.encoded());
}

void PushStore::setSoundName(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    // Skips the write when the name is unchanged. A missing item differs from any bytes, even
    // empty ones, so the first name is stored whatever it is.
    if (read(QLatin1String(soundAccount)) == bytes)
        return;
    write(QLatin1String(soundAccount), bytes);
}

// A bad value and a bad key are treated differently: a count of 1.5 makes the whole text unusable,
// while a key that is not a UUID loses just its own entry. Counts are clamped as they are read.
std::optional<QHash<QUuid, qint64>> PushStore::parseUnread(const QByteArray& bytes)
{
    const std::optional<QJsonObject> object = jsonObject(bytes);
    if (!object)
        return std::nullopt;
    QHash<QUuid, qint64> counts;
    for (auto entry = object->constBegin(); entry != object->constEnd(); ++entry) {
        const std::optional<qint64> count = integer(entry.value());
        if (!count)
            return std::nullopt;
        const QUuid id = QUuid::fromString(entry.key());
        // Two spellings of one board never come from our writers; the first in key order stays.
        if (!id.isNull() && !counts.contains(id))
            counts.insert(id, clampUnread(*count));
    }
    return counts;
}

QByteArray PushStore::encodeUnread(const QHash<QUuid, qint64>& counts)
{
    QJsonObject object;
    for (auto entry = counts.constBegin(); entry != counts.constEnd(); ++entry)
        object.insert(uuidText(entry.key()), entry.value());
    return compact(object);
}

QHash<QUuid, qint64> PushStore::unreadCounts()
{
    const std::optional<QByteArray> bytes = read(QLatin1String(unreadAccount));
    if (!bytes)
        return {};
    // A missing item and one that does not parse both come out as no counts.
    return parseUnread(*bytes).value_or(QHash<QUuid, qint64>());
}

void PushStore::setUnread(qint64 count, const QUuid& favoriteID)
{
    // Taken before the read, not just before the write: two programs that both read the old map
    // and then each changed one board would otherwise leave only the later writer's change. It is
    // held until the function returns.
    StoreLock lock;
    QHash<QUuid, qint64> counts = unreadCounts();
    counts.insert(favoriteID, clampUnread(count));
    write(QLatin1String(unreadAccount), encodeUnread(counts));
}

qint64 PushStore::clampUnread(qint64 count)
{
    // A negative count becomes 0 and one above unreadLimit becomes the limit.
    return std::clamp<qint64>(count, 0, unreadLimit);
}

std::optional<qint64> PushStore::parseSeen(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    qsizetype digitsFrom = 0;
    if (text.startsWith(u'+') || text.startsWith(u'-'))
        digitsFrom = 1;
    if (text.size() == digitsFrom)
        return std::nullopt;
    // Checked by hand because toLongLong accepts surrounding white space. "42", "+42" and "-7"
    // pass; " 42", a lone "+" and empty text give nothing.
    for (qsizetype at = digitsFrom; at < text.size(); ++at)
        if (text[at] < u'0' || text[at] > u'9')
            return std::nullopt;
    // Digits alone do not ensure that the number fits: one beyond 64 bits fails here.
    bool ok = false;
    const qint64 value = (text.startsWith(u'+') ? text.mid(1) : text).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

qint64 PushStore::lastSeen(const QUuid& favoriteID)
{
    const std::optional<QByteArray> bytes = read(seenAccount(favoriteID));
    // A missing or unreadable mark counts as 0, so markSeen writes nothing for a first id of 0 or
    // below.
    return bytes ? parseSeen(*bytes).value_or(0) : 0;
}

void PushStore::markSeen(qint64 id, const QUuid& favoriteID)
{
    StoreLock lock;
    // The mark only moves up: with 120 stored, 115 and 120 change nothing and 121 is written. The
    // comparison is made under the lock, so a higher mark written by the other program while we
    // waited is not lowered.
    if (lastSeen(favoriteID) >= id)
        return;
    write(seenAccount(favoriteID), QByteArray::number(id));
}

std::optional<NotificationSound> PushStore::notificationSound(const QString& name)
{
    // Two names are reserved: "none" gives no sound and "default" the system's, without a name.
    // Any other text is taken as the name of a sound, with no check here that it exists.
    if (name == QLatin1String("none"))
        return std::nullopt;
    if (name == QLatin1String("default"))
        return NotificationSound { true, QString() };
    return NotificationSound { false, name };
}

QList<PushStore::Board> PushStore::allBoards()
{
    // The search covers the whole service, so the device, the counts and the other items come back
    // too; decodeBoard sorts them out. A record that does not decode is skipped and the rest are
    // kept.
    const SecretListing found = SecretStore::preferred().searchWithoutUnlocking(query(std::nullopt));
    QList<Board> boards;
    if (found.status != SecretStatus::Ok)
        return boards;
    for (const SecretItem& item : found.items) {
        if (std::optional<Board> board = decodeBoard(item))
            boards.append(std::move(*board));
    }
    return boards;
}

std::optional<PushStore::Board> PushStore::decodeBoard(const SecretItem& item)
{
    if (!item.account.startsWith(QLatin1String(boardAccountPrefix)) || item.secret.isEmpty())
        return std::nullopt;
    return Board::decode(item.secret);
}

std::optional<PushStore::Board> PushStore::board(const QString& handle, const QList<Board>& boards)
{
    // The first board with the handle wins.
    for (const Board& each : boards) {
        if (each.handle == handle)
            return each;
    }
    return std::nullopt;
}

std::optional<PushStore::Opened> PushStore::open(
    const QList<Board>& boards, const QString& handle, const QString& ciphertext)
{
    std::optional<Board> found = board(handle, boards);
    if (!found)
        return std::nullopt;
    // Both texts must be strict base64: a stray character gives nothing here, where the default
    // decoding would skip it and yield other bytes.
    const auto key
        = QByteArray::fromBase64Encoding(found->key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto box
        = QByteArray::fromBase64Encoding(ciphertext.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || !box)
        return std::nullopt;
    const std::optional<QByteArray> plain = PushBox::open(*key, *box);
    if (!plain)
        return std::nullopt;
    // A box that opens is still refused unless its plaintext is a JSON object.
    std::optional<QJsonObject> payload = jsonObject(*plain);
    if (!payload)
        return std::nullopt;
    return Opened { std::move(*found), std::move(*payload) };
}

QString PushStore::soundName()
{
    const std::optional<QByteArray> bytes = read(QLatin1String(soundAccount));
    // The default name applies only when no item can be read; notificationSound turns the name
    // into a sound.
    return bytes ? QString::fromUtf8(*bytes) : QLatin1String(defaultSoundName);
}

} // namespace tavren
