#include "connections/ssh/SSHKeyStore.h"

#include "connections/ssh/SSHWire.h"
#include "platform/SecretStore.h"

#include "TavrenANSI/Log.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace tavren::SSHKeyStore {

using namespace Qt::StringLiterals;

namespace {

bool succeeded(SecretStatus status)
{
    return status == SecretStatus::Ok;
}

// Removes the items of the service in this store that belong to another account than the one just
// written; the written item itself stays.
void removeOtherAccounts(SecretStore& store, const QString& service, const QString& account)
{
    SecretListing listing = store.list();
    if (!succeeded(listing.status))
        return;
    for (const SecretItem& item : listing.items) {
        if (item.service == service && item.account != account)
            store.remove({ service, item.account });
    }
}

std::optional<qint64> parsePort(QStringView text)
{
    QStringView digits = text;
    if (!digits.isEmpty() && (digits.front() == u'+' || digits.front() == u'-'))
        digits = digits.sliced(1);
    if (digits.isEmpty()
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    qint64 port = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return port;
}

QString accountFor(const QString& host, qint64 port)
{
    return host.toLower() + u':' + QString::number(port);
}

QByteArray storedKeyJson(const SSHPrivateKey& key, const QString& comment)
{
    StoredKey stored { QString::fromLatin1(SSHPrivateKey::typeWord(key.kind())), key.rawRepresentation(),
        comment };
    if (stored.raw.isEmpty())
        return {};
    return stored.toJson();
}

} // namespace

QByteArray StoredKey::toJson() const
{
    QJsonObject object { { u"type"_s, type }, { u"raw"_s, QString::fromLatin1(raw.toBase64()) },
        { u"comment"_s, comment } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<StoredKey> StoredKey::fromJson(const QByteArray& json)
{
    QJsonParseError error {};
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QJsonObject object = document.object();
    QJsonValue type = object.value(u"type"_s);
    QJsonValue raw = object.value(u"raw"_s);
    QJsonValue comment = object.value(u"comment"_s);
    if (!type.isString() || !raw.isString() || !comment.isString())
        return std::nullopt;
    auto bytes = SSHWire::decodeStrictBase64(raw.toString().toLatin1());
    if (!bytes)
        return std::nullopt;
    return StoredKey { type.toString(), *bytes, comment.toString() };
}

std::optional<QByteArray> read(const QString& service)
{
    for (SecretStore* store : { &SecretStore::preferred(), &SecretStore::legacy() }) {
        SecretLookup lookup = store->find({ service, std::nullopt });
        if (succeeded(lookup.status) && lookup.item)
            return lookup.item->secret;
    }
    return std::nullopt;
}

bool write(const QString& service, const QString& account, const QByteArray& data)
{
    const SecretItem item { service, account, data, service, std::nullopt };
    SecretStore& preferred = SecretStore::preferred();
    SecretStore& legacy = SecretStore::legacy();

    if (succeeded(preferred.store(item))) {
        // The new item is in place; older copies elsewhere can only shadow or duplicate it now.
        removeOtherAccounts(preferred, service, account);
        legacy.remove({ service, std::nullopt });
        return true;
    }
    const SecretStatus legacyStatus = legacy.store(item);
    if (!succeeded(legacyStatus)) {
        Log::debug([&] {
            return "[SSHKeyStore] Keychain write failed: " + std::to_string(statusCode(legacyStatus));
        });
        return false;
    }
    removeOtherAccounts(legacy, service, account);
    // An older copy in the preferred store would still be the one read: the write only counts once
    // that copy is gone and the new data are what a read finds.
    preferred.remove({ service, std::nullopt });
    return read(service) == data;
}

std::optional<StoredKey> loadStoredKey()
{
    auto data = read(loginService);
    if (!data)
        return std::nullopt;
    if (auto stored = StoredKey::fromJson(*data))
        return stored;
    if (data->size() == 32)
        return StoredKey { u"ed25519"_s, *data, u"tavren-terminal"_s };
    return std::nullopt;
}

std::optional<SSHPrivateKey> loadLoginKey()
{
    auto stored = loadStoredKey();
    if (!stored)
        return std::nullopt;
    auto kind = SSHPrivateKey::kindFromTypeWord(stored->type.toLatin1());
    if (!kind)
        return std::nullopt;
    return SSHPrivateKey::fromRaw(*kind, stored->raw);
}

bool hasLoginKey()
{
    return read(loginService).has_value();
}

std::optional<QString> loginPublicKeyLine()
{
    auto stored = loadStoredKey();
    auto key = loadLoginKey();
    if (!stored || !key)
        return std::nullopt;
    QString line = key->publicKeyText();
    if (!stored->comment.isEmpty())
        line += u' ' + stored->comment;
    return line;
}

bool generateLoginKey()
{
    auto key = SSHPrivateKey::generateEd25519();
    if (!key)
        return false;
    QByteArray json = storedKeyJson(*key, u"tavren-terminal"_s);
    return !json.isEmpty() && write(loginService, loginAccount, json);
}

bool saveImportedKey(const SSHKeyImport::Imported& imported)
{
    QByteArray json = storedKeyJson(imported.key, imported.comment);
    return !json.isEmpty() && write(loginService, loginAccount, json);
}

QString hostKeyService(const QString& host, qint64 port)
{
    return hostKeyPrefix + accountFor(host, port);
}

void trustHostKey(const QString& publicKeyText, const QString& host, qint64 port)
{
    write(hostKeyService(host, port), accountFor(host, port), publicKeyText.toUtf8());
}

void forgetHostKey(const QString& hostPort)
{
    qsizetype colon = hostPort.lastIndexOf(u':');
    if (colon < 0)
        return;
    auto port = parsePort(QStringView(hostPort).sliced(colon + 1));
    if (!port)
        return;
    const QString service = hostKeyService(hostPort.left(colon), *port);
    SecretStore::preferred().remove({ service, std::nullopt });
    SecretStore::legacy().remove({ service, std::nullopt });
}

QList<TrustedHost> trustedHosts()
{
    QList<TrustedHost> hosts;
    QSet<QString> seen;
    for (SecretStore* store : { &SecretStore::preferred(), &SecretStore::legacy() }) {
        SecretListing listing = store->list();
        if (!succeeded(listing.status))
            continue;
        for (const SecretItem& item : listing.items) {
            if (!item.service.startsWith(hostKeyPrefix))
                continue;
            QString hostPort = item.service.mid(hostKeyPrefix.size());
            if (seen.contains(hostPort))
                continue;
            auto data = read(item.service);
            auto text = data ? SSHWire::decodeStrictUtf8(*data) : std::nullopt;
            if (!text)
                continue;
            seen.insert(hostPort);
            hosts.append({ hostPort, fingerprint(*text) });
        }
    }
    std::sort(hosts.begin(), hosts.end(),
        [](const TrustedHost& a, const TrustedHost& b) { return a.hostPort < b.hostPort; });
    return hosts;
}

QString fingerprint(const QString& publicKeyLine)
{
    QStringList pieces = publicKeyLine.split(u' ', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return u"?"_s;
    auto blob = SSHWire::decodeStrictBase64(pieces[1].toLatin1());
    if (!blob)
        return u"?"_s;
    QByteArray digest = QCryptographicHash::hash(*blob, QCryptographicHash::Sha256).toBase64();
    digest.replace("=", "");
    return u"SHA256:"_s + QString::fromLatin1(digest);
}

QString keyTypeLabel(const QString& publicKeyLine)
{
    QString first = publicKeyLine.split(u' ', Qt::SkipEmptyParts).value(0);
    if (first.contains(u"ed25519"_s))
        return u"ED25519"_s;
    if (first.contains(u"ecdsa"_s))
        return u"ECDSA"_s;
    if (first.contains(u"rsa"_s))
        return u"RSA"_s;
    return first.toUpper();
}

} // namespace tavren::SSHKeyStore
