/*
 * Holds the settings window's decisions as functions with no state of their own: the lists and
 * ranges are constants, and what the user chose lives in the `Defaults` a caller passes in. Sound
 * names are looked up in one table, both for the picker's index and for a preview. A size goes
 * from `storedSize`, which may find none, to `shownSize` or `offsetText`, which turn any double
 * into a bounded whole number.
 */
#include "settings/AppSettings.h"

#include "TavrenVersion.h"
#include "platform/Defaults.h"

#include <TavrenANSI/richtext/PixelSprite.h>

#include <algorithm>
#include <cmath>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

const QList<AppSettings::SoundChoice>& AppSettings::soundChoices()
{
    // Built on the first call and kept, so the reference stays valid. The order here is also the
    // order of the indices from `soundChoiceIndex`.
    static const QList<SoundChoice> choices {
        { u"wing-flap"_s, u"Wing Flap"_s },
        { u"glass-tap"_s, u"Glass Tap"_s },
        { QLatin1String(SoundPlayer::themeDefaultName), u"System Default"_s },
    };
    return choices;
}

std::optional<int> AppSettings::soundChoiceIndex(const QString& name)
{
    const QList<SoundChoice>& choices = soundChoices();
    for (int index = 0; index < choices.size(); ++index)
        if (choices[index].name == name)
            return index;
    return std::nullopt;
}

SoundPlayer::Source AppSettings::previewSource(const QString& name)
{
    const SoundPlayer::Source systemSound { SoundPlayer::Source::Kind::themeEvent,
        QLatin1String(systemSoundEvent) };
    const std::optional<int> index = soundChoiceIndex(name);
    // The system default is in the table too, at index 2, so having an index is not enough to look
    // for a file.
    if (!index || name == QLatin1String(SoundPlayer::themeDefaultName))
        return systemSound;
    // The table's own name, not the caller's text, reaches the player.
    const SoundPlayer::Source own = SoundPlayer::source(soundChoices()[*index].name);
    return own.kind == SoundPlayer::Source::Kind::ownFile ? own : systemSound;
}

int AppSettings::shownSize(double stored, SizeRange range)
{
    // NaN must go first: `std::clamp` cannot hold it and its conversion to int is undefined. With
    // the chat range, 12.9 gives 12, 30 gives 24 and negative infinity gives 9.
    if (std::isnan(stored))
        return range.standard;
    const double held = std::clamp(std::trunc(stored), double(range.minimum), double(range.maximum));
    return int(held);
}

QString AppSettings::offsetText(double size, int standard)
{
    // Whatever is stored, the text stays a short number: sizes far outside any range are held at a bound
    // that no stepper reaches.
    constexpr double limit = 1e9;
    const double whole = std::isnan(size) ? double(standard) : std::clamp(std::trunc(size), -limit, limit);
    // 9.7 against 12 gives "-3"; NaN counts as the standard and gives "+0".
    const qint64 difference = qint64(whole) - standard;
    return difference >= 0 ? u"+"_s + QString::number(difference) : QString::number(difference);
}

std::optional<double> AppSettings::storedSize(const Defaults& defaults, const char* key)
{
    const QVariant value = defaults.value(QLatin1String(key));
    if (!value.isValid())
        return std::nullopt;
    bool ok = false;
    // Text that reads as a number counts too: "14" gives 14.
    const double size = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return size;
}

AppSettings::NotificationSwitches AppSettings::NotificationSwitches::read(const Defaults& defaults)
{
    return { defaults.boolValue(QLatin1String(notificationsKey)),
        defaults.boolValue(QLatin1String(notificationSoundKey)) };
}

bool AppSettings::mailNotifications(const Defaults& defaults)
{
    return defaults.boolValue(QLatin1String(mailSoundKey)) || defaults.boolValue(QLatin1String(mailBadgeKey));
}

void AppSettings::setMailNotifications(Defaults& defaults, bool on)
{
    defaults.setValue(QLatin1String(mailSoundKey), on);
    defaults.setValue(QLatin1String(mailBadgeKey), on);
}

AppSettings::PictureRow AppSettings::pictureRow(const std::optional<QString>& storedAvatar)
{
    // An id that names no sprite stays in the row as it is, though the detail then reads
    // "Initials".
    const PixelSprite* sprite
        = storedAvatar ? PixelSprite::named(std::string_view(storedAvatar->toStdString())) : nullptr;
    return { u"Aa"_s, 36, storedAvatar, u"Your Picture"_s,
        sprite ? QString::fromStdString(sprite->name) : u"Initials"_s };
}

QString AppSettings::versionText(const QString& version, const QString& build)
{
    return (version.isEmpty() ? u"1.0"_s : version) + u" ("_s + (build.isEmpty() ? u"1"_s : build) + u")"_s;
}

QString AppSettings::versionText()
{
    return versionText(QStringLiteral(TAVREN_VERSION_STRING), QStringLiteral(TAVREN_BUILD_STRING));
}

} // namespace tavren
