#pragma once

#include "platform/SecretStore.h"

#include <QMutex>

#include <optional>

namespace tavren {

// A SecretStore held in memory, for tests.  Keeps insertion order, so "the first match" is well defined, and
// can be told to refuse writes or every call with a given status.
class InMemorySecretStore final : public SecretStore {
public:
    SecretLookup find(const SecretQuery& query) override;
    SecretStatus update(const SecretQuery& query, const SecretAttributes& attributes) override;
    SecretStatus add(const SecretItem& item) override;
    SecretStatus remove(const SecretQuery& query) override;
    SecretListing list() override;
    SecretListing searchWithoutUnlocking(const SecretQuery& query) override;

    // Writes (update, add) answer this status instead of changing anything.
    void failWrites(std::optional<SecretStatus> status);
    // Every call answers this status.
    void failAll(std::optional<SecretStatus> status);
    // A locked keyring: `searchWithoutUnlocking` answers Unavailable, the other calls (which may unlock)
    // work.
    void setLocked(bool locked);

    QList<SecretItem> items() const;
    void clear();

private:
    static bool matches(const SecretItem& item, const SecretQuery& query);

    mutable QMutex mutex_;
    QList<SecretItem> items_;
    std::optional<SecretStatus> writeFailure_;
    std::optional<SecretStatus> allFailure_;
    bool locked_ = false;
};

} // namespace tavren
