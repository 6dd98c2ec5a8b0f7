/*
 * Keeps a board's login in one of two secret stores and gathers up copies left in older places.
 * Saving tries the preferred store, then the legacy one, and clears lesser copies only after a
 * write has succeeded. Loading searches the preferred store, the legacy store, the settings entry
 * and finally the host as typed, and a hit beyond the first place is normally moved forward on the
 * way out. One process-wide flag, set by a failed save, stops later loads from repeating a move
 * that cannot work.
 */
#include "connections/KeychainHelper.h"

#include "platform/Defaults.h"
#include "platform/SecretStore.h"

#include "TavrenANSI/Log.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace tavren {

// Atomic, so it can be read and set from several threads without a lock. It only spares
// loadCredential the migration attempt; saveCredential still tries the preferred store each time.
std::atomic<bool> KeychainHelper::syncedKeychainUnavailable_ { false };

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

std::string decimal(SecretStatus status)
{
    return std::to_string(statusCode(status));
}

std::string address(const QString& server, int port)
{
    return text(server) + ":" + std::to_string(port);
}

// Strict UTF-8: invalid bytes make the whole value unreadable, and a leading byte-order mark is kept.
std::optional<QString> decodeUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    // The decoder works lazily: converting its result to QString is what runs it, so hasError() is
    // meaningful only after this line.
    QString decoded = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

QString fallbackKey(const QString& service)
{
    return QString::fromLatin1(KeychainHelper::fallbackKeyPrefix) + service;
}

// A fallback entry counts only when its JSON, its base64 and its UTF-8 all decode.
std::optional<KeychainHelper::Login> readFallback(const QString& service)
{
    const QVariant stored = Defaults::standard().value(fallbackKey(service));
    if (!stored.isValid())
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
    // For a document that is not an object this gives an empty object, so the lookups below are
    // harmless before isObject() is checked.
    const QJsonObject entry = document.object();
    const QJsonValue username = entry.value(QStringLiteral("username"));
    const QJsonValue password = entry.value(QStringLiteral("password"));
    if (!document.isObject() || !username.isString() || !password.isString())
        return std::nullopt;
    // By default Qt skips characters that are not base64 and would return a wrong password; with
    // this flag one bad character rejects the entry.
    const auto bytes = QByteArray::fromBase64Encoding(
        password.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> decoded = decodeUtf8(*bytes);
    if (!decoded)
        return std::nullopt;
    return KeychainHelper::Login { username.toString(), *decoded };
}

SecretAttributes attributesOf(const QString& username, const QString& password, const QString& label)
{
    return { username, password.toUtf8(), label, QString::fromLatin1(KeychainHelper::description) };
}

// Update in place, else add: a write never deletes what it replaces.
SecretStatus write(SecretStore& store, const QString& service, const SecretAttributes& attributes)
{
    // Only NotFound leads to an add. Any other status goes back unchanged, so the caller can tell
    // an unavailable store from another failure.
    const SecretStatus updated = store.update({ service, attributes.account }, attributes);
    if (updated != SecretStatus::NotFound)
        return updated;
    return store.add(
        { service, attributes.account, attributes.secret, attributes.label, attributes.description });
}

} // namespace

SecretStore& KeychainHelper::storeOf(Store store)
{
    return store == Store::Preferred ? SecretStore::preferred() : SecretStore::legacy();
}

QString KeychainHelper::serviceName(const QString& server, int port, bool usesTLS)
{
    return QStringLiteral("tavren-bbs://") + server + u':' + QString::number(port)
        + (usesTLS ? QStringLiteral("?tls=1") : QString());
}

KeychainHelper::Query KeychainHelper::syncedQuery(
    const QString& service, const std::optional<QString>& account)
{
    return { Store::Preferred, service, account };
}

KeychainHelper::Query KeychainHelper::legacyQuery(
    const QString& service, const std::optional<QString>& account)
{
    return { Store::Legacy, service, account };
}

// Failures and passwords that are not valid UTF-8 are logged and then look like a missing login,
// so loadCredential goes on to its next place.
std::optional<KeychainHelper::Login> KeychainHelper::read(const Query& query)
{
    const SecretLookup found = storeOf(query.store).find({ query.service, query.account });
    if (found.status == SecretStatus::NotFound)
        return std::nullopt;
    if (found.status == SecretStatus::Ok && found.item) {
        if (std::optional<QString> password = decodeUtf8(found.item->secret))
            return Login { found.item->account, *password };
    }
    Log::debug([&] { return "[Keychain] Read failed: " + decimal(found.status); });
    return std::nullopt;
}

bool KeychainHelper::saveCredential(
    const QString& server, int port, bool usesTLS, const QString& username, const QString& password)
{
    const QString service = serviceName(server.toLower(), port, usesTLS);
    // The label shows the host as typed; only the service name is lower-cased.
    const SecretAttributes attributes
        = attributesOf(username, password, server + u':' + QString::number(port));

    const SecretStatus preferred = write(storeOf(Store::Preferred), service, attributes);
    if (preferred == SecretStatus::Ok) {
        Log::debug([&] {
            return "[Keychain] Saved credentials for " + address(server, port) + " (synced keychain)";
        });
        // Comes after the successful write, so a failed save cannot lose the only copy. The result
        // is ignored because loadCredential asks the preferred store first.
        storeOf(Store::Legacy).remove({ service, username });
        removeFallback(service, username);
        return true;
    }
    Log::debug([&] {
        return "[Keychain] Synced keychain unavailable (" + decimal(preferred) + "); using legacy item";
    });
    // Other failures leave the flag alone, so a later load may still try to migrate.
    if (preferred == SecretStatus::Unavailable)
        syncedKeychainUnavailable_.store(true);

    if (write(storeOf(Store::Legacy), service, attributes) == SecretStatus::Ok) {
        Log::debug([&] {
            return "[Keychain] Saved credentials for " + address(server, port) + " (legacy keychain)";
        });
        removeFallback(service, username);
        return true;
    }
    return false;
}

std::optional<KeychainHelper::Login> KeychainHelper::loadCredential(
    const QString& server, int port, bool usesTLS, const std::optional<QString>& account)
{
    const QString canonical = serviceName(server.toLower(), port, usesTLS);

    if (std::optional<Login> login = read(syncedQuery(canonical, account))) {
        Log::debug([&] {
            return "[Keychain] Loaded credentials for " + address(server, port) + " (synced keychain)";
        });
        return login;
    }

    if (std::optional<Login> login = read(legacyQuery(canonical, account))) {
        // Without this check, each load would try the preferred store again and rewrite the same
        // legacy item.
        if (syncedKeychainUnavailable())
            return login;
        Log::debug([&] {
            return "[Keychain] Loaded credentials for " + address(server, port)
                + " (legacy keychain) — migrating";
        });
        // The result can be ignored: a failed save leaves the legacy item in place, and the caller
        // gets the login either way.
        saveCredential(server, port, usesTLS, login->username, login->password);
        return login;
    }

    // The settings hold one entry per service, so the user name can only be compared after reading
    // it.
    if (std::optional<Login> login = readFallback(canonical);
        login && (!account || login->username == *account)) {
        Log::debug([&] {
            return "[Keychain] Loaded credentials for " + address(server, port) + " (fallback) — migrating";
        });
        migrateToKeychain(canonical, login->username, login->password);
        return login;
    }

    const QString mixedCase = serviceName(server, port, usesTLS);
    if (mixedCase == canonical)
        return std::nullopt;
    std::optional<Login> login = read(syncedQuery(mixedCase, account));
    if (!login)
        login = read(legacyQuery(mixedCase, account));
    if (!login)
        return std::nullopt;
    Log::debug([&] {
        return "[Keychain] Loaded credentials for " + address(server, port) + " (mixed-case key) — moving";
    });
    // The old items go only once the canonical one is stored; otherwise they stay for the next
    // load.
    if (saveCredential(server, port, usesTLS, login->username, login->password)) {
        storeOf(Store::Preferred).remove({ mixedCase, login->username });
        storeOf(Store::Legacy).remove({ mixedCase, login->username });
    }
    return login;
}

void KeychainHelper::deleteCredential(const QString& server, int port, bool usesTLS, const QString& account)
{
    const QString canonical = serviceName(server.toLower(), port, usesTLS);
    const QString mixedCase = serviceName(server, port, usesTLS);
    // A copy left in any of these places would be found by the next load and could be moved
    // forward again. For a host already in lower case both names are equal, and the second pair
    // just reports NotFound.
    for (const Query& query : { syncedQuery(canonical, account), legacyQuery(canonical, account),
             syncedQuery(mixedCase, account), legacyQuery(mixedCase, account) }) {
        const SecretStatus status = storeOf(query.store).remove({ query.service, query.account });
        if (status != SecretStatus::Ok && status != SecretStatus::NotFound)
            Log::debug([&] { return "[Keychain] Delete failed: " + decimal(status); });
    }
    removeFallback(canonical, account);
}

void KeychainHelper::removeFallback(const QString& service, const std::optional<QString>& account)
{
    Defaults& defaults = Defaults::standard();
    const QString key = fallbackKey(service);
    if (!defaults.contains(key))
        return;
    // Another user's entry is kept, but an unreadable one is removed whatever the account. Without
    // an account the entry goes unconditionally.
    if (account) {
        const std::optional<Login> entry = readFallback(service);
        if (entry && entry->username != *account)
            return;
    }
    defaults.remove(key);
}

void KeychainHelper::migrateToKeychain(
    const QString& service, const QString& username, const QString& password)
{
    const SecretItem item { service, username, password.toUtf8(), std::nullopt,
        QString::fromLatin1(description) };
    // Uses add instead of write, so an item already stored for this user is not overwritten. A
    // login placed here reaches the preferred store on a later load, through the legacy branch of
    // loadCredential.
    SecretStatus status = storeOf(Store::Legacy).add(item);
    // Where the second store takes nothing (always on Linux), the login goes straight to the first one rather
    // than staying readable in the settings file.
    if (status != SecretStatus::Ok && status != SecretStatus::Duplicate)
        status = storeOf(Store::Preferred).add(item);
    if (status == SecretStatus::Ok)
        Log::debug("[Keychain] Migrated fallback credential to keychain");
    else if (status != SecretStatus::Duplicate)
        return;
    // Reached only after Ok or Duplicate; on any other status the entry stays, and the next load
    // can try again.
    Defaults::standard().remove(fallbackKey(service));
}

bool KeychainHelper::syncedKeychainUnavailable()
{
    return syncedKeychainUnavailable_.load();
}

void KeychainHelper::resetForTesting()
{
    syncedKeychainUnavailable_.store(false);
}

} // namespace tavren
