/*
 * Supplies the behaviour that stores share and the access to the two process-wide stores. The
 * shared calls are built on the virtual ones, so a store gets them by implementing update, add and
 * searchWithoutUnlocking. An override, when set, takes the place of the real store.
 */
#include "platform/SecretStore.h"

#include "platform/LibsecretStore.h"
#include "platform/UnavailableSecretStore.h"

#include <QObject>

#include <atomic>

namespace tavren {

namespace {

std::atomic<SecretStore*> preferredOverride { nullptr };
std::atomic<SecretStore*> legacyOverride { nullptr };

} // namespace

int statusCode(SecretStatus status)
{
    return static_cast<int>(status);
}

SecretStore::~SecretStore() = default;

SecretStatus SecretStore::store(const SecretItem& item)
{
    const SecretStatus updated
        = update({ item.service, item.account }, { item.account, item.secret, item.label, item.description });
    // Only NotFound leads to add; any other failure, such as Unavailable, is returned without a
    // second attempt.
    if (updated != SecretStatus::NotFound)
        return updated;
    return add(item);
}

SecretStatus SecretStore::containsWithoutUnlocking(const SecretQuery& query)
{
    const SecretListing found = searchWithoutUnlocking(query);
    if (found.status != SecretStatus::Ok)
        return found.status;
    return found.items.isEmpty() ? SecretStatus::NotFound : SecretStatus::Ok;
}

void SecretStore::containsWithoutUnlockingLater(
    const SecretQuery& query, QObject* context, std::function<void(SecretStatus)> done)
{
    // The search itself runs now, on the calling thread; only the answer is deferred.
    const SecretStatus status = containsWithoutUnlocking(query);
    QMetaObject::invokeMethod(
        context, [status, done = std::move(done)] { done(status); }, Qt::QueuedConnection);
}

SecretStore& SecretStore::preferred()
{
    // Checked before the static below, so the real store is not built while an override is set.
    if (SecretStore* replaced = preferredOverride.load())
        return *replaced;
    static LibsecretStore store;
    return store;
}

SecretStore& SecretStore::legacy()
{
    if (SecretStore* replaced = legacyOverride.load())
        return *replaced;
    static UnavailableSecretStore store;
    return store;
}

void SecretStore::replaceForTesting(SecretStore* preferred, SecretStore* legacy)
{
    // The pointers are not owned: a replacement must outlive its use here.
    preferredOverride.store(preferred);
    legacyOverride.store(legacy);
}

} // namespace tavren
