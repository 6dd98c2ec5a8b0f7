#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tavren {

class Defaults;

// The user's own picture, one setting: absent until chosen, "" for the initials, otherwise a sprite id (an id
// that names no sprite draws initials and marks no tile).  The picker stores the choice and announces it; a
// board may fill it in only while the user never chose.
class MyAvatar {
public:
    static constexpr const char* settingKey = "myAvatar";
    // The broadcast after the user's choice is stored.
    static constexpr const char* changedEvent = "TavrenMyAvatarChanged";

    using Announcer = std::function<void(const QString& event)>;

    MyAvatar() = delete;

    // None when absent or not a string.
    static std::optional<QString> stored(const Defaults& defaults);
    // Stores the choice, the empty string included, then announces `changedEvent`.
    static void setMyAvatar(Defaults& defaults, const QString& avatar);
    // Stores a board's idea of the user's picture when nothing is stored yet and it names a built-in sprite.
    static void adoptBoardAvatarIfUnset(Defaults& defaults, const QString& name);

    // The tile the picker marks for a stored choice: "" for the initials tile, a sprite id, or none.
    static std::optional<QString> selectedTile(const std::optional<QString>& stored);

    // Where `setMyAvatar` announces; the composition root sends it to the application's broadcasts.
    static void setAnnouncer(Announcer announcer);
};

} // namespace tavren
