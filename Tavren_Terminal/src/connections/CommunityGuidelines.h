#pragma once

#include "platform/SecretStore.h"

#include <QString>

namespace tavren {

class Defaults;

// The user's one-time agreement to the community guidelines: a flag in the user settings and an item in the
// keyring.  The favourites window asks at start, the Telnet client tells a Tavren board, the sign-up sheet
// shows the guidelines first when they were not agreed to.  Without a keyring the agreement holds through
// the settings flag alone.
class CommunityGuidelines {
public:
    CommunityGuidelines() = delete;

    static constexpr const char* acceptedKey = "communityGuidelinesAccepted";
    static constexpr const char* keyringService = "tavren-community-guidelines";
    static constexpr const char* keyringAccount = "accepted";
    static constexpr const char* keyringLabel = "Tavren Terminal community guidelines";

    // The item's service and account, shared by the look-up and the save.
    static SecretQuery keyringQuery();

    // True when the settings say so, or when the keyring holds the agreement (which is then copied into the
    // settings).  Read during option negotiation, so the keyring is asked without unlocking it: a locked or
    // missing keyring, like any other failure, reads as not agreed.
    static bool isAccepted(Defaults& defaults, SecretStore& store);
    // The settings' half alone, which a start can read without waiting.
    static bool isAcceptedHere(const Defaults& defaults);
    // The keyring's half without waiting for it: `found` is called on `context`'s thread once the keyring
    // says it holds the agreement (which is then copied into the settings), and never otherwise.
    static void findInKeyring(
        Defaults& defaults, SecretStore& store, QObject* context, std::function<void()> found);
    // Records the agreement in the settings and adds the keyring item; an existing item is fine, any other
    // failure is logged and the agreement is kept in the settings only.  Never fails to the caller.
    static void accept(Defaults& defaults, SecretStore& store);

    // The same over the standard settings and the preferred keyring.
    static bool isAccepted();
    static void accept();
};

} // namespace tavren
