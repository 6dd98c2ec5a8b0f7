#include "favorites/PushForgetting.h"

#include "favorites/Favorite.h"
#include "notifications/PushRegistrar.h"
#include "platform/SecretStore.h"

namespace tavren {

PushForgetting::~PushForgetting() = default;

PushForgetting& PushForgetting::standard()
{
    return PushRegistrar::shared();
}

void PushStoreForgetting::forgetBoard(const Favorite& favorite)
{
    const QString account = QLatin1String(boardAccountPrefix) + Favorite::idText(favorite.id);
    SecretStore::preferred().remove({ QLatin1String(pushStoreService), account });
}

} // namespace tavren
