/*
 * Picks the object that forgets a deleted board's push registration and provides the fallback that
 * works on the keyring alone.
 */
#include "favorites/PushForgetting.h"

#include "favorites/Favorite.h"
#include "platform/SecretStore.h"

namespace tavren {

PushForgetting::~PushForgetting() = default;

namespace {

PushForgetting* registeredForgetting = nullptr;

} // namespace

PushForgetting& PushForgetting::standard()
{
    static PushStoreForgetting storeOnly;
    // Looked up on every call, so setStandard() takes effect at once. The registered object is not
    // owned here and must outlive its registration.
    return registeredForgetting ? *registeredForgetting : storeOnly;
}

void PushForgetting::setStandard(PushForgetting* forgetting)
{
    registeredForgetting = forgetting;
}

void PushStoreForgetting::forgetBoard(const Favorite& favorite)
{
    const QString account = QLatin1String(boardAccountPrefix) + Favorite::idText(favorite.id);
    SecretStore::preferred().remove({ QLatin1String(pushStoreService), account });
}

} // namespace tavren
