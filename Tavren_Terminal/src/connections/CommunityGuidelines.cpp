#include "connections/CommunityGuidelines.h"

#include "platform/Defaults.h"
#include "platform/SecretStore.h"

namespace tavren {

bool CommunityGuidelines::isAccepted()
{
    Defaults& defaults = Defaults::standard();
    const QString key = QString::fromLatin1(acceptedKey);
    if (defaults.boolValue(key))
        return true;
    const SecretLookup found = SecretStore::preferred().find(
        { QString::fromLatin1(keyringService), QString::fromLatin1(keyringAccount) });
    if (found.status != SecretStatus::Ok)
        return false;
    defaults.setValue(key, true);
    return true;
}

} // namespace tavren
