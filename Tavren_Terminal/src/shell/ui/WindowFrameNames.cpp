/*
 * Composes the frame names from a kind prefix and an upper-case id, and the settings keys from
 * those names.
 */
#include "shell/ui/WindowFrameNames.h"

namespace tavren::WindowFrameNames {

QString storageKey(const QString& name)
{
    return QStringLiteral("WindowFrame-") + name;
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString terminal(const std::optional<QUuid>& favoriteID, const QUuid& sessionID, bool isClubOrGame)
{
    const QString prefix = isClubOrGame ? QStringLiteral("club-") : QStringLiteral("terminal-");
    // A club window of favourite 1a2b... is named "club-1A2B..."; a local shell without a
    // favourite gets "terminal-" and its session's id.
    return prefix + uuidText(favoriteID.value_or(sessionID));
}

QString chat(const QUuid& favoriteID)
{
    return QStringLiteral("chat-") + uuidText(favoriteID);
}

QString mail(const QUuid& favoriteID)
{
    return QStringLiteral("mail-") + uuidText(favoriteID);
}

QString forums(const QUuid& favoriteID)
{
    return QStringLiteral("forums-") + uuidText(favoriteID);
}

bool isClub(const QString& name)
{
    // This has to match the prefix that terminal() writes; if the two differ, club windows lose
    // their default frame in WindowFrameAutosaver::restore().
    return name.startsWith(QStringLiteral("club-"));
}

} // namespace tavren::WindowFrameNames
