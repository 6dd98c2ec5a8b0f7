#pragma once

#include "platform/SecretStore.h"

namespace tavren {

// A store that holds nothing and refuses every write: the second place of the lookup order, which Linux does
// not have.  Reads and deletes find nothing; writes answer Unavailable.
class UnavailableSecretStore final : public SecretStore {
public:
    SecretLookup find(const SecretQuery& query) override;
    SecretStatus update(const SecretQuery& query, const SecretAttributes& attributes) override;
    SecretStatus add(const SecretItem& item) override;
    SecretStatus remove(const SecretQuery& query) override;
    SecretListing list() override;
    SecretListing searchWithoutUnlocking(const SecretQuery& query) override;
};

} // namespace tavren
