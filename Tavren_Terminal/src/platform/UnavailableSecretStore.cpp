/*
 * Answers as a store without contents: find and remove report NotFound and the two listings are
 * default-constructed, while update and add report Unavailable, which lets a caller tell a refused
 * write from a missing item.
 */
#include "platform/UnavailableSecretStore.h"

namespace tavren {

SecretLookup UnavailableSecretStore::find(const SecretQuery&)
{
    return { SecretStatus::NotFound, std::nullopt };
}

SecretStatus UnavailableSecretStore::update(const SecretQuery&, const SecretAttributes&)
{
    return SecretStatus::Unavailable;
}

SecretStatus UnavailableSecretStore::add(const SecretItem&)
{
    return SecretStatus::Unavailable;
}

SecretStatus UnavailableSecretStore::remove(const SecretQuery&)
{
    return SecretStatus::NotFound;
}

SecretListing UnavailableSecretStore::list()
{
    return {};
}

SecretListing UnavailableSecretStore::searchWithoutUnlocking(const SecretQuery&)
{
    return {};
}

} // namespace tavren
