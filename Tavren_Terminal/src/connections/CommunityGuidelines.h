#pragma once

namespace tavren {

// The user's agreement to the community guidelines, as the Telnet client announces it to a board.
class CommunityGuidelines {
public:
    CommunityGuidelines() = delete;

    static constexpr const char* acceptedKey = "communityGuidelinesAccepted";
    static constexpr const char* keyringService = "tavren-community-guidelines";
    static constexpr const char* keyringAccount = "accepted";

    // True when the user settings say so, or when the keyring holds the agreement (which is then copied into
    // the settings).  Any keyring failure reads as false.
    static bool isAccepted();
};

} // namespace tavren
