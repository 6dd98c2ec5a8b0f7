// libsecret (through GLib) first: Qt's keyword macros must not be defined while GLib's headers are read.
#include <libsecret/secret.h>

#include "platform/LibsecretStore.h"

#include "TavrenANSI/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <string>
#include <vector>

namespace tavren {

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Every call of a store goes through one connection at a time: libsecret's synchronous calls each spin a
// private main context, and holding them apart keeps their D-Bus replies apart as well.
QMutex& callLock()
{
    static QMutex mutex;
    return mutex;
}

const SecretSchema* schema()
{
    static const SecretSchema value = [] {
        SecretSchema made {};
        made.name = LibsecretStore::schemaName;
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made.attributes[2] = { "description", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return &value;
}

SecretStatus statusOf(const GError* error)
{
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return SecretStatus::Unavailable;
    if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR)
        return SecretStatus::Unavailable;
    return SecretStatus::Failed;
}

SecretStatus failure(const char* what, GError* raw)
{
    ErrorPtr error(raw);
    const SecretStatus status = error ? statusOf(error.get()) : SecretStatus::Unavailable;
    Log::debug([&] {
        return std::string("[SecretStore] ") + what + ": "
            + (error ? error->message : "no default collection");
    });
    return status;
}

// The attribute values must outlive the table, which only points at them.
class Attributes {
public:
    Attributes& set(const char* name, const QString& value)
    {
        values_.push_back({ name, value.toStdString() });
        return *this;
    }

    HashTablePtr table() const
    {
        HashTablePtr made(g_hash_table_new(g_str_hash, g_str_equal));
        for (const auto& [name, value] : values_)
            g_hash_table_insert(made.get(), const_cast<char*>(name), const_cast<char*>(value.c_str()));
        return made;
    }

private:
    std::vector<std::pair<const char*, std::string>> values_;
};

Attributes attributesOf(const SecretQuery& query)
{
    Attributes attributes;
    attributes.set("service", query.service);
    if (query.account)
        attributes.set("account", *query.account);
    return attributes;
}

Attributes attributesOf(
    const QString& service, const QString& account, const std::optional<QString>& description)
{
    Attributes attributes;
    attributes.set("service", service).set("account", account);
    if (description)
        attributes.set("description", *description);
    return attributes;
}

ValuePtr valueOf(const QByteArray& secret)
{
    // Text stays text for other keyring tools; anything else is marked as bytes.
    const bool text = QString::fromUtf8(secret).toUtf8() == secret;
    return ValuePtr(secret_value_new(
        secret.constData(), secret.size(), text ? "text/plain" : "application/octet-stream"));
}

QString attribute(GHashTable* attributes, const char* name, bool* present = nullptr)
{
    const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes, name));
    if (present)
        *present = value != nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// Our item from libsecret's (whose C type is ::SecretItem).
SecretItem itemOf(::SecretItem* raw, bool withSecret)
{
    SecretItem item;
    HashTablePtr attributes(secret_item_get_attributes(raw));
    item.service = attribute(attributes.get(), "service");
    item.account = attribute(attributes.get(), "account");
    bool hasDescription = false;
    const QString description = attribute(attributes.get(), "description", &hasDescription);
    if (hasDescription)
        item.description = description;
    std::unique_ptr<gchar, decltype(&g_free)> label(secret_item_get_label(raw), &g_free);
    if (label && *label.get())
        item.label = QString::fromUtf8(label.get());
    if (withSecret) {
        if (ValuePtr value { secret_item_get_secret(raw) }) {
            gsize length = 0;
            const gchar* bytes = secret_value_get(value.get(), &length);
            item.secret = QByteArray(bytes, static_cast<qsizetype>(length));
        }
    }
    return item;
}

struct Connection {
    SecretStatus status = SecretStatus::Unavailable;
    GObjectPtr<SecretService> service;
    GObjectPtr<SecretCollection> collection;
};

enum class Unlocking { ask, never };

// The session's Secret Service and its default collection, unlocked; with `Unlocking::never` a locked
// collection is Unavailable and nobody is asked.
Connection openDefaultCollection(Unlocking unlocking = Unlocking::ask)
{
    Connection connection;
    GError* error = nullptr;
    connection.service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!connection.service) {
        connection.status = failure("No Secret Service", error);
        return connection;
    }
    connection.collection.reset(secret_collection_for_alias_sync(
        connection.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (!connection.collection) {
        connection.status = failure("No default collection", error);
        return connection;
    }
    if (secret_collection_get_locked(connection.collection.get())) {
        if (unlocking == Unlocking::never)
            return connection;
        GList* objects = g_list_append(nullptr, connection.collection.get());
        const gint unlocked
            = secret_service_unlock_sync(connection.service.get(), objects, nullptr, nullptr, &error);
        g_list_free(objects);
        if (unlocked < 1 || secret_collection_get_locked(connection.collection.get())) {
            connection.status = error ? failure("Unlock failed", error) : SecretStatus::Unavailable;
            return connection;
        }
    }
    connection.status = SecretStatus::Ok;
    return connection;
}

struct Search {
    SecretStatus status = SecretStatus::Ok;
    std::vector<GObjectPtr<::SecretItem>> items;
};

Search search(const Connection& connection, const Attributes& attributes, bool loadSecrets,
    Unlocking unlocking = Unlocking::ask)
{
    Search result;
    const HashTablePtr table = attributes.table();
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL
        | (unlocking == Unlocking::ask ? SECRET_SEARCH_UNLOCK : 0)
        | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GError* error = nullptr;
    GList* found = secret_collection_search_sync(
        connection.collection.get(), schema(), table.get(), flags, nullptr, &error);
    if (error) {
        g_list_free_full(found, g_object_unref);
        result.status = failure("Search failed", error);
        return result;
    }
    for (GList* each = found; each; each = each->next)
        result.items.emplace_back(static_cast<::SecretItem*>(each->data));
    g_list_free(found);
    return result;
}

SecretStatus replace(::SecretItem* item, const SecretAttributes& attributes, const QString& service)
{
    GError* error = nullptr;
    const ValuePtr value = valueOf(attributes.secret);
    if (!secret_item_set_secret_sync(item, value.get(), nullptr, &error))
        return failure("Replacing the secret failed", error);
    const std::string label = attributes.label.value_or(QString()).toStdString();
    if (!secret_item_set_label_sync(item, label.c_str(), nullptr, &error))
        return failure("Replacing the label failed", error);
    const Attributes replaced = attributesOf(service, attributes.account, attributes.description);
    const HashTablePtr table = replaced.table();
    if (!secret_item_set_attributes_sync(item, schema(), table.get(), nullptr, &error))
        return failure("Replacing the attributes failed", error);
    return SecretStatus::Ok;
}

// The default collection's items that match, with the collection kept open in `connection` while they
// are used: NotFound when there are none, or the failure of reaching the keyring.
Search matchingItems(const Attributes& attributes, bool loadSecrets, Connection& connection)
{
    connection = openDefaultCollection();
    if (connection.status != SecretStatus::Ok)
        return { connection.status, {} };
    Search found = search(connection, attributes, loadSecrets);
    if (found.status == SecretStatus::Ok && found.items.empty())
        found.status = SecretStatus::NotFound;
    return found;
}

} // namespace

SecretLookup LibsecretStore::find(const SecretQuery& query)
{
    QMutexLocker locker(&callLock());
    Connection connection;
    const Search found = matchingItems(attributesOf(query), true, connection);
    if (found.status != SecretStatus::Ok)
        return { found.status, std::nullopt };
    return { SecretStatus::Ok, itemOf(found.items.front().get(), true) };
}

SecretStatus LibsecretStore::update(const SecretQuery& query, const SecretAttributes& attributes)
{
    QMutexLocker locker(&callLock());
    Connection connection;
    const Search found = matchingItems(attributesOf(query), false, connection);
    if (found.status != SecretStatus::Ok)
        return found.status;
    for (const auto& item : found.items) {
        const SecretStatus status = replace(item.get(), attributes, query.service);
        if (status != SecretStatus::Ok)
            return status;
    }
    return SecretStatus::Ok;
}

SecretStatus LibsecretStore::add(const SecretItem& item)
{
    QMutexLocker locker(&callLock());
    const Connection connection = openDefaultCollection();
    if (connection.status != SecretStatus::Ok)
        return connection.status;
    const Search existing
        = search(connection, attributesOf(SecretQuery { item.service, item.account }), false);
    if (existing.status != SecretStatus::Ok)
        return existing.status;
    if (!existing.items.empty())
        return SecretStatus::Duplicate;
    const Attributes attributes = attributesOf(item.service, item.account, item.description);
    const HashTablePtr table = attributes.table();
    const ValuePtr value = valueOf(item.secret);
    const std::string label = item.label.value_or(QString()).toStdString();
    GError* error = nullptr;
    GObjectPtr<::SecretItem> created(secret_item_create_sync(connection.collection.get(), schema(),
        table.get(), label.c_str(), value.get(), SECRET_ITEM_CREATE_NONE, nullptr, &error));
    if (!created)
        return failure("Adding an item failed", error);
    return SecretStatus::Ok;
}

SecretStatus LibsecretStore::remove(const SecretQuery& query)
{
    QMutexLocker locker(&callLock());
    Connection connection;
    const Search found = matchingItems(attributesOf(query), false, connection);
    if (found.status != SecretStatus::Ok)
        return found.status;
    for (const auto& item : found.items) {
        GError* error = nullptr;
        if (!secret_item_delete_sync(item.get(), nullptr, &error))
            return failure("Deleting an item failed", error);
    }
    return SecretStatus::Ok;
}

SecretListing LibsecretStore::searchWithoutUnlocking(const SecretQuery& query)
{
    QMutexLocker locker(&callLock());
    const Connection connection = openDefaultCollection(Unlocking::never);
    if (connection.status != SecretStatus::Ok)
        return { connection.status, {} };
    const Search found = search(connection, attributesOf(query), true, Unlocking::never);
    if (found.status != SecretStatus::Ok)
        return { found.status, {} };
    SecretListing listing;
    for (const auto& item : found.items) {
        // An item of another, locked collection would come without its secret.
        if (!secret_item_get_locked(item.get()))
            listing.items.append(itemOf(item.get(), true));
    }
    return listing;
}

SecretListing LibsecretStore::list()
{
    QMutexLocker locker(&callLock());
    const Connection connection = openDefaultCollection();
    if (connection.status != SecretStatus::Ok)
        return { connection.status, {} };
    const Search found = search(connection, Attributes(), false);
    if (found.status != SecretStatus::Ok)
        return { found.status, {} };
    SecretListing listing;
    for (const auto& item : found.items)
        listing.items.append(itemOf(item.get(), false));
    return listing;
}

} // namespace tavren
