/*
 * Passes each closed conversation straight on to ClosedDMStore, keeping only a reference to the
 * defaults, which must outlive the object.
 */
#include "home/ClosedDMStatusChat.h"

#include "chat/ClosedDMStore.h"

namespace tavren {

ClosedDMStatusChat::ClosedDMStatusChat(Defaults& defaults)
    : defaults_(defaults)
{
}

void ClosedDMStatusChat::markDMClosed(
    const QString& user, const std::optional<QDateTime>& at, const QString& boardKey)
{
    ClosedDMStore::markDMClosed(defaults_, user, at, boardKey);
}

} // namespace tavren
