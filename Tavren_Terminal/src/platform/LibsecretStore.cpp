// libsecret (through GLib) first: Qt's keyword macros must not be defined while GLib's headers are read.
#include "platform/LibsecretLibrary.h"

#include "platform/LibsecretStore.h"
#include "platform/SecretServicePresence.h"

#include "TavrenANSI/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <memory>
#include <string>
#include <vector>

namespace tavren {

namespace {

// The deleters hold the library whose calls made what they free.
struct ObjectUnref {
    // Null only in an empty pointer, such as those of a default-made Connection; unique_ptr does
    // not run its deleter for null.
    const LibsecretLibrary* library = nullptr;
    void operator()(gpointer object) const { library->objectUnref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

struct HashTableUnref {
    const LibsecretLibrary* library = nullptr;
    void operator()(GHashTable* table) const { library->hashTableUnref(table); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct ValueUnref {
    const LibsecretLibrary* library = nullptr;
    void operator()(SecretValue* value) const { library->valueUnref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

struct ErrorFree {
    const LibsecretLibrary* library = nullptr;
    void operator()(GError* error) const { library->errorFree(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

struct StringFree {
    const LibsecretLibrary* library = nullptr;
    // For strings the caller owns, such as the copy that secret_item_get_label returns.
    void operator()(gchar* text) const { library->freeMemory(text); }
};
using StringPtr = std::unique_ptr<gchar, StringFree>;

// Every call of a store goes through one connection at a time: libsecret's synchronous calls each spin a
// private main context, and holding them apart keeps their D-Bus replies apart as well.
QMutex& callLock()
{
    // Shared by all stores in the process and not recursive: a method that holds it must not call
    // another that takes it. It is held during an unlock prompt too, so other keyring calls wait
    // until the prompt is answered.
    static QMutex mutex;
    return mutex;
}

// Built once and handed to searches, new items and replaced attributes alike, so that what one
// call writes another can find.
const SecretSchema* schema()
{
    static const SecretSchema value = [] {
        // Zeroing the whole struct matters, since libsecret reads the attribute array up to the
        // first entry with a null name.
        SecretSchema made {};
        made.name = LibsecretStore::schemaName;
        // With no flags the schema's name counts in matching: a search finds only items stored
        // under this name, even if another program uses the same service and account.
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = { "service", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made.attributes[1] = { "account", SECRET_SCHEMA_ATTRIBUTE_STRING };
        made.attributes[2] = { "description", SECRET_SCHEMA_ATTRIBUTE_STRING };
        return made;
    }();
    return &value;
}

void logFailure(const char* what, const char* why)
{
    Log::debug([&] { return std::string("[SecretStore] ") + what + ": " + why; });
}

// Without the library there is no keyring to talk to, as without a Secret Service on the bus.
SecretStatus libraryMissing()
{
    logFailure("No Secret Service", "libsecret could not be loaded, so the keyring is unavailable.");
    return SecretStatus::Unavailable;
}

// The attribute values must outlive the table, which only points at them.
class Attributes {
public:
    // Returns itself for chaining. Call it before table(), because a growing vector may move the
    // strings a table already points at.
    Attributes& set(const char* name, const QString& value)
    {
        values_.push_back({ name, value.toStdString() });
        return *this;
    }

    HashTablePtr table(const LibsecretLibrary& library) const
    {
        // Made without destroy functions, so freeing the table leaves names and values alone. The
        // names must be string literals or live as long, as only their pointers are kept.
        HashTablePtr made(library.hashTableNew(library.strHash, library.strEqual), { &library });
        for (const auto& [name, value] : values_)
            library.hashTableInsert(made.get(), const_cast<char*>(name), const_cast<char*>(value.c_str()));
        return made;
    }

private:
    std::vector<std::pair<const char*, std::string>> values_;
};

// The terms of a search. Without an account, the service alone decides, so the items of all its
// accounts match.
Attributes attributesOf(const SecretQuery& query)
{
    Attributes attributes;
    attributes.set("service", query.service);
    if (query.account)
        attributes.set("account", *query.account);
    return attributes;
}

// The full set written to an item. A missing description adds no attribute, which keeps it
// distinct from an empty one when the item is read back.
Attributes attributesOf(
    const QString& service, const QString& account, const std::optional<QString>& description)
{
    Attributes attributes;
    attributes.set("service", service).set("account", account);
    if (description)
        attributes.set("description", *description);
    return attributes;
}

// An open service and collection, usable only when the status is Ok. Callers declare it before the
// Search made from it, so the items are released first.
struct Connection {
    SecretStatus status = SecretStatus::Unavailable;
    GObjectPtr<SecretService> service;
    GObjectPtr<SecretCollection> collection;
};

enum class Unlocking { ask, never };

// Ok with no items is a valid result here; only matchingItems turns it into NotFound.
struct Search {
    SecretStatus status = SecretStatus::Ok;
    std::vector<GObjectPtr<::SecretItem>> items;
};

// The default collection through the calls of one opened library.
class Keyring {
public:
    explicit Keyring(const LibsecretLibrary& library)
        : library_(library)
    {
    }

    // The session's Secret Service and its default collection, unlocked; with `Unlocking::never` a locked
    // collection is Unavailable and nobody is asked.
    Connection openDefaultCollection(Unlocking unlocking = Unlocking::ask) const;
    Search search(const Connection& connection, const Attributes& attributes, bool loadSecrets,
        Unlocking unlocking = Unlocking::ask) const;
    // The default collection's items that match, with the collection kept open in `connection` while they
    // are used: NotFound when there are none, or the failure of reaching the keyring.
    Search matchingItems(const Attributes& attributes, bool loadSecrets, Connection& connection) const;
    SecretStatus replace(
        ::SecretItem* item, const SecretAttributes& attributes, const QString& service) const;
    SecretStatus create(const Connection& connection, const SecretItem& item) const;
    SecretStatus remove(::SecretItem* item) const;
    bool isLocked(::SecretItem* item) const { return library_.itemGetLocked(item); }
    // Our item from libsecret's (whose C type is ::SecretItem).
    SecretItem itemOf(::SecretItem* raw, bool withSecret) const;

private:
    SecretStatus statusOf(const GError* error) const;
    SecretStatus failure(const char* what, GError* raw) const;
    ValuePtr valueOf(const QByteArray& secret) const;
    QString attribute(GHashTable* attributes, const char* name, bool* present = nullptr) const;
    // Takes over a reference the caller already owns and adds none, so a borrowed object must not
    // be passed in.
    template <typename T> GObjectPtr<T> owned(T* object) const
    {
        return GObjectPtr<T>(object, { &library_ });
    }

    // Only a reference: the library must outlive the Keyring and every pointer it hands out, since
    // their deleters call through it.
    const LibsecretLibrary& library_;
};

// Tells a keyring that cannot be reached from one that refused. A locked item and any D-Bus or I/O
// error give Unavailable; other errors, including the rest of libsecret's own, give Failed.
SecretStatus Keyring::statusOf(const GError* error) const
{
    if (error->domain == library_.secretErrorQuark() && error->code == SECRET_ERROR_IS_LOCKED)
        return SecretStatus::Unavailable;
    if (error->domain == library_.dbusErrorQuark() || error->domain == library_.ioErrorQuark())
        return SecretStatus::Unavailable;
    return SecretStatus::Failed;
}

// Takes ownership of the error and frees it on return, after the message has been logged. The
// error may be null: looking up the default alias can yield no collection without reporting an
// error, and that counts as Unavailable.
SecretStatus Keyring::failure(const char* what, GError* raw) const
{
    ErrorPtr error(raw, { &library_ });
    const SecretStatus status = error ? statusOf(error.get()) : SecretStatus::Unavailable;
    logFailure(what, error ? error->message : "no default collection");
    return status;
}

ValuePtr Keyring::valueOf(const QByteArray& secret) const
{
    // Text stays text for other keyring tools; anything else is marked as bytes.
    const bool text = QString::fromUtf8(secret).toUtf8() == secret;
    return ValuePtr(library_.valueNew(
                        secret.constData(), secret.size(), text ? "text/plain" : "application/octet-stream"),
        { &library_ });
}

// The table owns the string it returns, so the text is copied out before the table goes. The
// `present` flag separates a missing attribute from an empty one.
QString Keyring::attribute(GHashTable* attributes, const char* name, bool* present) const
{
    const auto* value = static_cast<const char*>(library_.hashTableLookup(attributes, name));
    if (present)
        *present = value != nullptr;
    return value ? QString::fromUtf8(value) : QString();
}

// Copies everything into Qt types, so the result does not depend on `raw` or the connection.
SecretItem Keyring::itemOf(::SecretItem* raw, bool withSecret) const
{
    SecretItem item;
    HashTablePtr attributes(library_.itemGetAttributes(raw), { &library_ });
    item.service = attribute(attributes.get(), "service");
    item.account = attribute(attributes.get(), "account");
    bool hasDescription = false;
    const QString description = attribute(attributes.get(), "description", &hasDescription);
    if (hasDescription)
        item.description = description;
    const StringPtr label(library_.itemGetLabel(raw), { &library_ });
    // create() and replace() store a missing label as an empty string, so an empty one is read
    // back as no label.
    if (label && *label.get())
        item.label = QString::fromUtf8(label.get());
    if (withSecret) {
        // Null when the item's secret was not loaded, as for a locked item; the secret then keeps
        // its default value. A caller that asks for it must have searched with loadSecrets.
        if (ValuePtr value { library_.itemGetSecret(raw), { &library_ } }) {
            gsize length = 0;
            const gchar* bytes = library_.valueGet(value.get(), &length);
            // The explicit length keeps zero bytes inside a secret, and the copy is made before
            // `value` releases its buffer.
            item.secret = QByteArray(bytes, static_cast<qsizetype>(length));
        }
    }
    return item;
}

Connection Keyring::openDefaultCollection(Unlocking unlocking) const
{
    // Made from empty owned pointers rather than default ones, because reset() below changes the
    // pointer but keeps the deleter, which must already know the library.
    Connection connection { SecretStatus::Unavailable, owned<SecretService>(nullptr),
        owned<SecretCollection>(nullptr) };
    GError* error = nullptr;
    // One error variable serves all the calls below. That holds because each failure returns at
    // once, so it is still null when the next call starts.
    connection.service.reset(library_.serviceGetSync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (!connection.service) {
        connection.status = failure("No Secret Service", error);
        return connection;
    }
    connection.collection.reset(library_.collectionForAliasSync(
        connection.service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (!connection.collection) {
        connection.status = failure("No default collection", error);
        return connection;
    }
    if (library_.collectionGetLocked(connection.collection.get())) {
        // The status is still the Unavailable set at the start.
        if (unlocking == Unlocking::never)
            return connection;
        // A list of one element, as the unlock call takes a list of objects. It borrows the
        // collection, so freeing the list afterwards must not release the object.
        GList* objects = library_.listAppend(nullptr, connection.collection.get());
        const gint unlocked
            = library_.serviceUnlockSync(connection.service.get(), objects, nullptr, nullptr, &error);
        library_.listFree(objects);
        // A dismissed prompt unlocks nothing and sets no error: the count is 0 and the answer is
        // Unavailable. The lock state is read again, so that Ok is given only for a collection
        // that reports itself open.
        if (unlocked < 1 || library_.collectionGetLocked(connection.collection.get())) {
            connection.status = error ? failure("Unlock failed", error) : SecretStatus::Unavailable;
            return connection;
        }
    }
    connection.status = SecretStatus::Ok;
    return connection;
}

Search Keyring::search(
    const Connection& connection, const Attributes& attributes, bool loadSecrets, Unlocking unlocking) const
{
    Search result;
    const HashTablePtr table = attributes.table(library_);
    // Without SECRET_SEARCH_ALL libsecret would return just one match, and update, remove and list
    // need them all. SECRET_SEARCH_UNLOCK may prompt the user, so it is left out for
    // Unlocking::never.
    const auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL
        | (unlocking == Unlocking::ask ? SECRET_SEARCH_UNLOCK : 0)
        | (loadSecrets ? SECRET_SEARCH_LOAD_SECRETS : 0));
    GError* error = nullptr;
    GList* found = library_.collectionSearchSync(
        connection.collection.get(), schema(), table.get(), flags, nullptr, &error);
    if (error) {
        library_.listFreeFull(found, library_.objectUnref);
        result.status = failure("Search failed", error);
        return result;
    }
    // Each item's reference passes to its GObjectPtr, after which only the list's nodes are freed.
    // Freeing the items here as well would release them twice.
    for (GList* each = found; each; each = each->next)
        result.items.push_back(owned(static_cast<::SecretItem*>(each->data)));
    library_.listFree(found);
    return result;
}

Search Keyring::matchingItems(const Attributes& attributes, bool loadSecrets, Connection& connection) const
{
    // Move assignment brings the deleters along with the pointers, so the caller may pass a
    // default-made Connection.
    connection = openDefaultCollection();
    if (connection.status != SecretStatus::Ok)
        return { connection.status, {} };
    Search found = search(connection, attributes, loadSecrets);
    if (found.status == SecretStatus::Ok && found.items.empty())
        found.status = SecretStatus::NotFound;
    return found;
}

// Three separate writes, not one transaction: a failure leaves the earlier ones in place. The
// attributes come last, so until they are written the same query still finds the item. The service
// is the query's, so an update cannot move an item to another one.
SecretStatus Keyring::replace(
    ::SecretItem* item, const SecretAttributes& attributes, const QString& service) const
{
    GError* error = nullptr;
    const ValuePtr value = valueOf(attributes.secret);
    if (!library_.itemSetSecretSync(item, value.get(), nullptr, &error))
        return failure("Replacing the secret failed", error);
    const std::string label = attributes.label.value_or(QString()).toStdString();
    if (!library_.itemSetLabelSync(item, label.c_str(), nullptr, &error))
        return failure("Replacing the label failed", error);
    // The whole set is replaced, so a description the item had is dropped when the new attributes
    // carry none.
    const Attributes replaced = attributesOf(service, attributes.account, attributes.description);
    const HashTablePtr table = replaced.table(library_);
    if (!library_.itemSetAttributesSync(item, schema(), table.get(), nullptr, &error))
        return failure("Replacing the attributes failed", error);
    return SecretStatus::Ok;
}

SecretStatus Keyring::create(const Connection& connection, const SecretItem& item) const
{
    const Attributes attributes = attributesOf(item.service, item.account, item.description);
    const HashTablePtr table = attributes.table(library_);
    const ValuePtr value = valueOf(item.secret);
    const std::string label = item.label.value_or(QString()).toStdString();
    GError* error = nullptr;
    // SECRET_ITEM_CREATE_NONE does not replace an item with equal attributes, so add() looks for
    // one first. The returned object is held only to be released.
    const GObjectPtr<::SecretItem> created = owned(library_.itemCreateSync(connection.collection.get(),
        schema(), table.get(), label.c_str(), value.get(), SECRET_ITEM_CREATE_NONE, nullptr, &error));
    if (!created)
        return failure("Adding an item failed", error);
    return SecretStatus::Ok;
}

SecretStatus Keyring::remove(::SecretItem* item) const
{
    GError* error = nullptr;
    if (!library_.itemDeleteSync(item, nullptr, &error))
        return failure("Deleting an item failed", error);
    return SecretStatus::Ok;
}

} // namespace

LibsecretStore::LibsecretStore() = default;

LibsecretStore::LibsecretStore(const LibsecretLibrary* library)
    : library_(library)
{
}

// Three cases: unset uses the process's shared library, a set pointer uses that library, and a set
// null means there is none.
const LibsecretLibrary* LibsecretStore::library() const
{
    return library_ ? *library_ : LibsecretLibrary::shared();
}

SecretLookup LibsecretStore::find(const SecretQuery& query)
{
    // Taken before library(), so a first call also loads libsecret under the lock.
    QMutexLocker locker(&callLock());
    const LibsecretLibrary* library = this->library();
    if (!library)
        return { libraryMissing(), std::nullopt };
    const Keyring keyring(*library);
    Connection connection;
    const Search found = keyring.matchingItems(attributesOf(query), true, connection);
    if (found.status != SecretStatus::Ok)
        return { found.status, std::nullopt };
    // matchingItems gives Ok only with at least one item, so front() is valid. With several
    // matches, the first in libsecret's order is the answer.
    return { SecretStatus::Ok, keyring.itemOf(found.items.front().get(), true) };
}

SecretStatus LibsecretStore::update(const SecretQuery& query, const SecretAttributes& attributes)
{
    QMutexLocker locker(&callLock());
    const LibsecretLibrary* library = this->library();
    if (!library)
        return libraryMissing();
    const Keyring keyring(*library);
    Connection connection;
    const Search found = keyring.matchingItems(attributesOf(query), false, connection);
    if (found.status != SecretStatus::Ok)
        return found.status;
    // Every match gets the same new values, including the account. The first failure ends the
    // loop, with the items before it already changed.
    for (const auto& item : found.items) {
        const SecretStatus status = keyring.replace(item.get(), attributes, query.service);
        if (status != SecretStatus::Ok)
            return status;
    }
    return SecretStatus::Ok;
}

SecretStatus LibsecretStore::add(const SecretItem& item)
{
    QMutexLocker locker(&callLock());
    const LibsecretLibrary* library = this->library();
    if (!library)
        return libraryMissing();
    const Keyring keyring(*library);
    const Connection connection = keyring.openDefaultCollection();
    if (connection.status != SecretStatus::Ok)
        return connection.status;
    // Service and account alone identify an item: adding one that differs from a stored item only
    // in its description or label is a Duplicate. The search and the creation run under one lock,
    // so no other store in this process can add the same item between them.
    const Search existing
        = keyring.search(connection, attributesOf(SecretQuery { item.service, item.account }), false);
    if (existing.status != SecretStatus::Ok)
        return existing.status;
    if (!existing.items.empty())
        return SecretStatus::Duplicate;
    return keyring.create(connection, item);
}

SecretStatus LibsecretStore::remove(const SecretQuery& query)
{
    QMutexLocker locker(&callLock());
    const LibsecretLibrary* library = this->library();
    if (!library)
        return libraryMissing();
    const Keyring keyring(*library);
    Connection connection;
    const Search found = keyring.matchingItems(attributesOf(query), false, connection);
    if (found.status != SecretStatus::Ok)
        return found.status;
    // Removes all matches, so a query without an account clears the whole service. A failure stops
    // the loop and leaves the remaining items stored.
    for (const auto& item : found.items) {
        const SecretStatus status = keyring.remove(item.get());
        if (status != SecretStatus::Ok)
            return status;
    }
    return SecretStatus::Ok;
}

SecretListing LibsecretStore::searchWithoutUnlocking(const SecretQuery& query)
{
    QMutexLocker locker(&callLock());
    const LibsecretLibrary* library = this->library();
    if (!library)
        return { libraryMissing(), {} };
    const Keyring keyring(*library);
    const Connection connection = keyring.openDefaultCollection(Unlocking::never);
    if (connection.status != SecretStatus::Ok)
        return { connection.status, {} };
    // Unlocking::never is needed here as well as when opening the collection, or the search itself
    // could prompt.
    const Search found = keyring.search(connection, attributesOf(query), true, Unlocking::never);
    if (found.status != SecretStatus::Ok)
        return { found.status, {} };
    SecretListing listing;
    for (const auto& item : found.items) {
        // An item of another, locked collection would come without its secret.
        if (!keyring.isLocked(item.get()))
            listing.items.append(keyring.itemOf(item.get(), true));
    }
    return listing;
}

namespace {

// The attributes libsecret searches with: the schema's name too, as our items carry it.
QMap<QString, QString> presenceAttributes(const SecretQuery& query)
{
    // Must agree with the search terms of attributesOf and with the schema, or this check and
    // find() would disagree about the same query.
    QMap<QString, QString> attributes { { QStringLiteral("xdg:schema"),
                                            QLatin1String(LibsecretStore::schemaName) },
        { QStringLiteral("service"), query.service } };
    if (query.account)
        attributes.insert(QStringLiteral("account"), *query.account);
    return attributes;
}

} // namespace

SecretStatus LibsecretStore::containsWithoutUnlocking(const SecretQuery& query)
{
    // A store made over a library that could not be opened answers as all its other calls do.
    if (library_ && !*library_)
        return libraryMissing();
    // No callLock here, since this path makes no libsecret call and so need not wait behind one,
    // such as an open unlock prompt.
    return SecretServicePresence().find(presenceAttributes(query));
}

void LibsecretStore::containsWithoutUnlockingLater(
    const SecretQuery& query, QObject* context, std::function<void(SecretStatus)> done)
{
    if (library_ && !*library_) {
        // `done` is moved away here, so the return must follow.
        SecretStore::containsWithoutUnlockingLater(query, context, std::move(done));
        return;
    }
    SecretServicePresence().findLater(presenceAttributes(query), context, std::move(done));
}

SecretListing LibsecretStore::list()
{
    QMutexLocker locker(&callLock());
    const LibsecretLibrary* library = this->library();
    if (!library)
        return { libraryMissing(), {} };
    const Keyring keyring(*library);
    const Connection connection = keyring.openDefaultCollection();
    if (connection.status != SecretStatus::Ok)
        return { connection.status, {} };
    // With no attributes given, the schema's name is the only condition, so this lists our items
    // for all services and accounts. Their secrets are neither loaded nor copied.
    const Search found = keyring.search(connection, Attributes(), false);
    if (found.status != SecretStatus::Ok)
        return { found.status, {} };
    SecretListing listing;
    for (const auto& item : found.items)
        listing.items.append(keyring.itemOf(item.get(), false));
    return listing;
}

} // namespace tavren
