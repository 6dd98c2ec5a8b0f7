#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include <optional>

class QObject;

namespace tavren {

// Result of one keyring call.  The numbers are the ones the log lines print, so a "[Keychain] Read failed: "
// line reads the same whichever store answered.
enum class SecretStatus : int {
    Ok = 0,
    NotFound = -25300,
    Duplicate = -25299,
    // No keyring to talk to: no Secret Service on the session bus, no default collection, or it stayed
    // locked.
    Unavailable = -34018,
    // The keyring answered with an error of its own.
    Failed = -25293,
};

int statusCode(SecretStatus status);

// Selects the items of one service, optionally of one account only.
struct SecretQuery {
    QString service;
    std::optional<QString> account;
};

// One generic-password item.  `label` and `description` are absent on items written without them.
struct SecretItem {
    QString service;
    QString account;
    QByteArray secret;
    std::optional<QString> label;
    std::optional<QString> description;
};

// The replaceable parts of an item, for `update`.
struct SecretAttributes {
    QString account;
    QByteArray secret;
    std::optional<QString> label;
    std::optional<QString> description;
};

struct SecretLookup {
    SecretStatus status = SecretStatus::NotFound;
    std::optional<SecretItem> item; // set exactly when status is Ok
};

struct SecretListing {
    SecretStatus status = SecretStatus::Ok;
    QList<SecretItem> items; // without secrets, except from `searchWithoutUnlocking`
};

// A store of generic-password items keyed by service and account, with the four calls the login and key
// stores are written against.  Implementations never fall back to a plain file.  Calls are synchronous and
// may be made from any thread.
class SecretStore {
public:
    virtual ~SecretStore();

    // The first item that matches.
    virtual SecretLookup find(const SecretQuery& query) = 0;
    // Replaces, in place, the account, secret, label and description of every matching item; NotFound when
    // there is none.
    virtual SecretStatus update(const SecretQuery& query, const SecretAttributes& attributes) = 0;
    // Adds an item; Duplicate when one with the same service and account exists.
    virtual SecretStatus add(const SecretItem& item) = 0;
    // Deletes every matching item; NotFound when there was none.
    virtual SecretStatus remove(const SecretQuery& query) = 0;
    // Every item of the store (attributes only), in the order the store yields them.
    virtual SecretListing list() = 0;
    // Every matching item with its secret, in the order the store yields them, without asking the user to
    // unlock anything: a locked keyring answers Unavailable with no items.  For programs that start in the
    // background, where an unlock prompt would come out of nowhere.
    virtual SecretListing searchWithoutUnlocking(const SecretQuery& query) = 0;
    // Whether a matching item is there, as `searchWithoutUnlocking` would find it (Ok, or NotFound), with
    // no secret read: for a question asked at every start, a store may answer it more cheaply.
    virtual SecretStatus containsWithoutUnlocking(const SecretQuery& query);
    // The same, its answer given to `done` on `context`'s thread later (never within this call, and not at
    // all once `context` is gone), so that nothing waits for a keyring that has yet to start.
    virtual void containsWithoutUnlockingLater(
        const SecretQuery& query, QObject* context, std::function<void(SecretStatus)> done);

    // Update, or add when there is nothing to update: the one "save" every caller wants.
    SecretStatus store(const SecretItem& item);

    // The store new items go to: the Secret Service default collection.
    static SecretStore& preferred();
    // The second store of the lookup order.  There is none on Linux: it holds nothing and takes nothing.
    static SecretStore& legacy();
    // Tests put in-memory stores in place of the two; nullptr puts the real one back.
    static void replaceForTesting(SecretStore* preferred, SecretStore* legacy);
};

} // namespace tavren
