#pragma once

#include "platform/SoundPlayer.h"

#include <QList>
#include <QString>

#include <optional>

namespace tavren {

class Defaults;

// What the settings window decides, apart from its widgets: the keys it edits, the sound choices, which
// controls are live, the Mail switch over its two keys, the size steppers' texts and bounds, the picture row
// and the version line.  Every value is read from and written to `Defaults` at once; other windows read the
// same keys.
class AppSettings {
public:
    static constexpr const char* chatClassicLayoutKey = "chatClassicLayout";
    static constexpr const char* chatFontSizeKey = "chatFontSize";
    static constexpr const char* mailFontSizeKey = "mailFontSize";
    static constexpr const char* notificationsKey = "notificationsEnabled";
    static constexpr const char* notificationSoundKey = "notificationSound";
    static constexpr const char* soundNameKey = "notificationSoundName";
    static constexpr const char* appBadgeKey = "appBadgeEnabled";
    static constexpr const char* chatNotificationsKey = "chatNotificationsEnabled";
    static constexpr const char* mailSoundKey = "mailSoundEnabled";
    static constexpr const char* mailBadgeKey = "mailBadgeEnabled";
    static constexpr const char* gameNotificationsKey = "gameNotificationsEnabled";

    static constexpr const char* defaultSoundName = "wing-flap";
    // The theme's event that "System Default" previews: the one our notifications name.
    static constexpr const char* systemSoundEvent = "message-new-instant";

    AppSettings() = delete;

    struct SoundChoice {
        QString name; // stored
        QString title; // shown
    };
    // "wing-flap", "glass-tap", then "default".
    static const QList<SoundChoice>& soundChoices();
    // The choice's place in the list; none for a name the list lacks.
    static std::optional<int> soundChoiceIndex(const QString& name);
    // What a preview of `name` plays: one of our files for a name of the list that has one, otherwise (the
    // system default, a name the list lacks, a file that is missing) the theme's `systemSoundEvent`.  Never a
    // path made from the name.
    static SoundPlayer::Source previewSource(const QString& name);

    // A stepper over a stored size: its bounds and the size it is measured against.
    struct SizeRange {
        int minimum;
        int maximum;
        int standard;
    };
    static constexpr SizeRange chatSizeRange { 9, 24, 12 };
    static constexpr SizeRange mailSizeRange { 10, 28, 14 };
    // The whole number the stepper shows for a stored value: truncated and held to the range; the standard
    // size for a value that is not a number, a bound for an infinite one.
    static int shownSize(double stored, SizeRange range);
    // "+0", "-3", "+12": the truncated size minus the standard, "+" for zero and above.
    static QString offsetText(double size, int standard);
    // The stored size as a number: none when absent or not a number.
    static std::optional<double> storedSize(const Defaults& defaults, const char* key);

    // The notification switches as stored, and which controls they leave live.
    struct NotificationSwitches {
        bool notifications = true;
        bool sound = true;

        static NotificationSwitches read(const Defaults& defaults);
        bool playSoundEnabled() const { return notifications; }
        bool soundPickerEnabled() const { return notifications && sound; }
        static constexpr bool appBadgeEnabled() { return true; }
        bool notifyMeAboutEnabled() const { return notifications; }
    };

    // The Mail switch stands for both mail keys: on while either is.
    static bool mailNotifications(const Defaults& defaults);
    // Writes "mailSoundEnabled", then "mailBadgeEnabled".
    static void setMailNotifications(Defaults& defaults, bool on);

    // The picture row: the user's avatar drawn as "Aa" at 36 points, and the sprite's name or "Initials".
    struct PictureRow {
        QString avatarName;
        double avatarSize = 36;
        std::optional<QString> avatar;
        QString title;
        QString detail;

        friend bool operator==(const PictureRow&, const PictureRow&) = default;
    };
    static PictureRow pictureRow(const std::optional<QString>& storedAvatar);

    // "<version> (<build>)"; an empty version reads "1.0", an empty build "1".
    static QString versionText(const QString& version, const QString& build);
    // This program's.
    static QString versionText();
};

} // namespace tavren
