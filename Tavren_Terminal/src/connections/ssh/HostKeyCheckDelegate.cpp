/*
 * Compares the host key a server presents with the one stored for its host and port, and leaves
 * the outcome in `firstTrusted` or `changedKey` for the messages shown to the user.
 */
#include "connections/ssh/HostKeyCheckDelegate.h"

#include "connections/ssh/SSHKeyStore.h"
#include "connections/ssh/SSHWire.h"

#include "TavrenANSI/Log.h"

namespace tavren {

bool HostKeyCheckDelegate::validate(const QString& presentedKey)
{
    auto stored = SSHKeyStore::read(SSHKeyStore::hostKeyService(host, port));
    auto storedText = stored ? SSHWire::decodeStrictUtf8(*stored) : std::nullopt;
    if (!storedText) {
        SSHKeyStore::trustHostKey(presentedKey, host, port);
        firstTrusted = presentedKey;
        return true;
    }
    // The whole text is compared, algorithm included, so a different key type from a known host
    // also counts as changed.
    if (*storedText == presentedKey)
        return true;
    Log::debug([&] {
        return "[SSHClient] Host key for " + host.toStdString() + ":" + std::to_string(port)
            + " changed — refusing";
    });
    changedKey = presentedKey;
    return false;
}

} // namespace tavren
