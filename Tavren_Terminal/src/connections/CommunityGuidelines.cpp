/*
 * Keeps one yes-or-no agreement in two places, reading the settings flag first and asking the
 * keyring only when the flag is unset. A keyring hit is written back to the flag, so the next
 * check ends at the settings. Saving goes in the same order, flag before keyring item, so the
 * agreement is already recorded when the keyring refuses.
 */
#include "connections/CommunityGuidelines.h"

#include "TavrenANSI/Log.h"
#include "platform/Defaults.h"

namespace tavren {

SecretQuery CommunityGuidelines::keyringQuery()
{
    return { QString::fromLatin1(keyringService), QString::fromLatin1(keyringAccount) };
}

bool CommunityGuidelines::isAccepted(Defaults& defaults, SecretStore& store)
{
    const QString key = QString::fromLatin1(acceptedKey);
    if (defaults.boolValue(key))
        return true;
    // Its presence is what counts; the value is never read.
    if (store.containsWithoutUnlocking(keyringQuery()) != SecretStatus::Ok)
        return false;
    defaults.setValue(key, true);
    return true;
}

bool CommunityGuidelines::isAcceptedHere(const Defaults& defaults)
{
    return defaults.boolValue(QString::fromLatin1(acceptedKey));
}

void CommunityGuidelines::findInKeyring(
    Defaults& defaults, SecretStore& store, QObject* context, std::function<void()> found)
{
    store.containsWithoutUnlockingLater(
        keyringQuery(), context, [&defaults, found = std::move(found)](SecretStatus status) {
            if (status != SecretStatus::Ok)
                return;
            // Runs when the look-up answers, possibly long after the call returned, so the
            // settings object, held by reference, must outlive the look-up. The flag is set before
            // the callback, which can therefore already read it.
            defaults.setValue(QString::fromLatin1(acceptedKey), true);
            found();
        });
}

void CommunityGuidelines::accept(Defaults& defaults, SecretStore& store)
{
    defaults.setValue(QString::fromLatin1(acceptedKey), true);
    const SecretQuery query = keyringQuery();
    SecretItem item { query.service, *query.account, QByteArrayLiteral("1"),
        QString::fromLatin1(keyringLabel), std::nullopt };
    const SecretStatus status = store.add(item);
    // A duplicate means the item is already there, and its presence is all a look-up tests.
    if (status == SecretStatus::Ok || status == SecretStatus::Duplicate)
        return;
    Log::debug([&] {
        return "[Guidelines] Keychain save failed: " + std::to_string(statusCode(status))
            + "; kept on this device only";
    });
}

bool CommunityGuidelines::isAccepted()
{
    return isAccepted(Defaults::standard(), SecretStore::preferred());
}

void CommunityGuidelines::accept()
{
    accept(Defaults::standard(), SecretStore::preferred());
}

} // namespace tavren
