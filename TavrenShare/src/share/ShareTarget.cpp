/*
 * Turns the remembered destination into compact JSON and back, and keeps it in a Defaults suite.
 * The overloads without a suite use the shared one. Bytes that do not decode, empty ones included,
 * read as nothing remembered, so a caller of `load` needs no separate error path.
 */
#include "share/ShareTarget.h"

#include "favorites/Favorite.h"
#include "favorites/ShareBoard.h"
#include "platform/Defaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tavren {

QByteArray ShareTarget::encode() const
{
    const QJsonObject object { { QStringLiteral("boardID"), Favorite::idText(boardID) },
        { QStringLiteral("target"), target } };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ShareTarget> ShareTarget::decode(const QByteArray& bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue boardID = document.object().value(QLatin1String("boardID"));
    const QJsonValue target = document.object().value(QLatin1String("target"));
    // Text that is no UUID gives a null id, and so does a value that is no string, because
    // `toString` then returns empty text. The null test below therefore catches a malformed id as
    // well.
    const QUuid id = QUuid::fromString(boardID.toString());
    if (!boardID.isString() || id.isNull() || !target.isString())
        return std::nullopt;
    return ShareTarget { id, target.toString() };
}

std::optional<ShareTarget> ShareTarget::load()
{
    return load(ShareBoard::sharedDefaults());
}

std::optional<ShareTarget> ShareTarget::load(Defaults& suite)
{
    return decode(suite.dataValue(QLatin1String(storageKey)));
}

void ShareTarget::save(const std::optional<ShareTarget>& target)
{
    save(target, ShareBoard::sharedDefaults());
}

void ShareTarget::save(const std::optional<ShareTarget>& target, Defaults& suite)
{
    // Only this key is touched; the suite's writers each apply their own change.
    if (target)
        suite.setValue(QLatin1String(storageKey), target->encode());
    else
        suite.remove(QLatin1String(storageKey));
}

} // namespace tavren
