/*
 * Holds the items in a list behind one mutex and answers queries by scanning it from the oldest
 * item. Each SecretStore call takes the lock, returns the forced failure if one is set, and only
 * then does its work. The forced statuses and the locked flag stay until they are set again; clear
 * empties the items but leaves them, so a test has to reset them itself.
 */
#include "platform/InMemorySecretStore.h"

#include <QMutexLocker>

namespace tavren {

bool InMemorySecretStore::matches(const SecretItem& item, const SecretQuery& query)
{
    // Without an account the query covers the whole service: with "a" and "b" stored under it,
    // find returns the one added first and remove deletes both.
    return item.service == query.service && (!query.account || item.account == *query.account);
}

SecretLookup InMemorySecretStore::find(const SecretQuery& query)
{
    QMutexLocker locker(&mutex_);
    if (allFailure_)
        return { *allFailure_, std::nullopt };
    for (const SecretItem& item : items_) {
        if (matches(item, query))
            return { SecretStatus::Ok, item };
    }
    return { SecretStatus::NotFound, std::nullopt };
}

SecretStatus InMemorySecretStore::update(const SecretQuery& query, const SecretAttributes& attributes)
{
    QMutexLocker locker(&mutex_);
    if (allFailure_)
        return *allFailure_;
    if (writeFailure_)
        return *writeFailure_;
    bool found = false;
    for (SecretItem& item : items_) {
        if (!matches(item, query))
            continue;
        // Changed in place, so the item keeps its service and its position in the order.
        item.account = attributes.account;
        item.secret = attributes.secret;
        item.label = attributes.label;
        item.description = attributes.description;
        found = true;
    }
    return found ? SecretStatus::Ok : SecretStatus::NotFound;
}

SecretStatus InMemorySecretStore::add(const SecretItem& item)
{
    QMutexLocker locker(&mutex_);
    if (allFailure_)
        return *allFailure_;
    if (writeFailure_)
        return *writeFailure_;
    for (const SecretItem& existing : items_) {
        // Only the pair has to be unique: the same account under another service is accepted.
        if (existing.service == item.service && existing.account == item.account)
            return SecretStatus::Duplicate;
    }
    items_.append(item);
    return SecretStatus::Ok;
}

SecretStatus InMemorySecretStore::remove(const SecretQuery& query)
{
    QMutexLocker locker(&mutex_);
    if (allFailure_)
        return *allFailure_;
    // writeFailure_ is not consulted here, so removal still works while failWrites is in force.
    const qsizetype removed = items_.removeIf([&](const SecretItem& item) { return matches(item, query); });
    return removed > 0 ? SecretStatus::Ok : SecretStatus::NotFound;
}

SecretListing InMemorySecretStore::searchWithoutUnlocking(const SecretQuery& query)
{
    QMutexLocker locker(&mutex_);
    if (allFailure_)
        return { *allFailure_, {} };
    // Tested after allFailure_, whose status therefore wins when both are set.
    if (locked_)
        return { SecretStatus::Unavailable, {} };
    SecretListing found;
    for (const SecretItem& item : items_) {
        if (matches(item, query))
            found.items.append(item);
    }
    return found;
}

void InMemorySecretStore::setLocked(bool locked)
{
    QMutexLocker locker(&mutex_);
    locked_ = locked;
}

SecretListing InMemorySecretStore::list()
{
    QMutexLocker locker(&mutex_);
    if (allFailure_)
        return { *allFailure_, {} };
    SecretListing listing;
    // Iterates by value, so clearing the secret affects the copy and the stored item keeps its
    // own.
    for (SecretItem item : items_) {
        item.secret.clear();
        listing.items.append(item);
    }
    return listing;
}

void InMemorySecretStore::failWrites(std::optional<SecretStatus> status)
{
    QMutexLocker locker(&mutex_);
    writeFailure_ = status;
}

void InMemorySecretStore::failAll(std::optional<SecretStatus> status)
{
    QMutexLocker locker(&mutex_);
    allFailure_ = status;
}

QList<SecretItem> InMemorySecretStore::items() const
{
    QMutexLocker locker(&mutex_);
    // The caller gets a copy, secrets included, which later calls do not alter.
    return items_;
}

void InMemorySecretStore::clear()
{
    QMutexLocker locker(&mutex_);
    items_.clear();
}

} // namespace tavren
