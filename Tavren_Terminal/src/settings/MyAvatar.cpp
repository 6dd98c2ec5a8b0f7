/*
 * Reads and writes the setting for the user's picture. There are two ways in: `setMyAvatar`
 * overwrites and announces, while `adoptBoardAvatarIfUnset` fills only an unset setting and calls
 * no announcer. The announcer is shared by the whole process; until one is set, announcements are
 * skipped.
 */
#include "settings/MyAvatar.h"

#include "platform/Defaults.h"

#include <TavrenANSI/richtext/PixelSprite.h>

namespace tavren {

namespace {

MyAvatar::Announcer& installedAnnouncer()
{
    static MyAvatar::Announcer installed;
    return installed;
}

bool namesSprite(const QString& id)
{
    return PixelSprite::named(id.toStdString()) != nullptr;
}

} // namespace

std::optional<QString> MyAvatar::stored(const Defaults& defaults)
{
    const QVariant value = defaults.value(QString::fromLatin1(settingKey));
    // A strict type test: a stored number would convert to text and pass for a choice.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void MyAvatar::setMyAvatar(Defaults& defaults, const QString& avatar)
{
    // Stored first, so that a listener who reads the setting sees the new value.
    defaults.setValue(QString::fromLatin1(settingKey), avatar);
    if (installedAnnouncer())
        installedAnnouncer()(QString::fromLatin1(changedEvent));
}

void MyAvatar::adoptBoardAvatarIfUnset(Defaults& defaults, const QString& name)
{
    // Any stored string is the user's own choice, the initials ("") included.
    if (stored(defaults))
        return;
    if (name.isEmpty() || !namesSprite(name))
        return;
    defaults.setValue(QString::fromLatin1(settingKey), name);
}

std::optional<QString> MyAvatar::selectedTile(const std::optional<QString>& stored)
{
    if (!stored || stored->isEmpty())
        return QString();
    if (namesSprite(*stored))
        return *stored;
    return std::nullopt;
}

void MyAvatar::setAnnouncer(Announcer announcer)
{
    installedAnnouncer() = std::move(announcer);
}

} // namespace tavren
