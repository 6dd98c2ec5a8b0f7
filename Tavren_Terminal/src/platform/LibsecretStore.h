#pragma once

#include "platform/SecretStore.h"

#include <optional>

namespace tavren {

struct LibsecretLibrary;

// The Secret Service's default collection through libsecret.  Items use one schema,
// "com.tavren.Terminal.GenericPassword", with the attributes "service" and "account" (and "description" where
// one is set); the label is the item's label.  Without a Secret Service on the session bus, or without
// libsecret itself, every call answers Unavailable and nothing is written anywhere else.
class LibsecretStore final : public SecretStore {
public:
    static constexpr const char* schemaName = "com.tavren.Terminal.GenericPassword";

    // Through the process's libsecret, opened on the first call (LibsecretLibrary::shared).
    LibsecretStore();
    // Through calls opened otherwise; null stands for a library that could not be opened.
    explicit LibsecretStore(const LibsecretLibrary* library);

    SecretLookup find(const SecretQuery& query) override;
    SecretStatus update(const SecretQuery& query, const SecretAttributes& attributes) override;
    SecretStatus add(const SecretItem& item) override;
    SecretStatus remove(const SecretQuery& query) override;
    SecretListing list() override;
    SecretListing searchWithoutUnlocking(const SecretQuery& query) override;
    // Over D-Bus without libsecret (SecretServicePresence), so that a start which only asks this leaves the
    // library unloaded.
    SecretStatus containsWithoutUnlocking(const SecretQuery& query) override;
    void containsWithoutUnlockingLater(
        const SecretQuery& query, QObject* context, std::function<void(SecretStatus)> done) override;

private:
    const LibsecretLibrary* library() const;

    std::optional<const LibsecretLibrary*> library_;
};

} // namespace tavren
