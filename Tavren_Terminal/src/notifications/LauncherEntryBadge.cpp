/*
 * Turns a badge label into one D-Bus broadcast on the connection given at construction, sending
 * the count and its visibility together each time so that a hidden badge also resets its number.
 */
#include "notifications/LauncherEntryBadge.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace tavren {

LauncherEntryBadge::LauncherEntryBadge()
    : LauncherEntryBadge(QDBusConnection::sessionBus())
{
}

LauncherEntryBadge::LauncherEntryBadge(const QDBusConnection& connection)
    : connection_(connection)
{
}

void LauncherEntryBadge::setBadgeLabel(const std::optional<QString>& label)
{
    if (!connection_.isConnected())
        return;
    bool isNumber = false;
    // "12" gives 12, shown; "0" and "-3" parse but stay hidden; "9+" does not parse and is sent as
    // 0, hidden.
    const qint64 count = label ? label->toLongLong(&isNumber) : 0;
    QDBusMessage update = QDBusMessage::createSignal(
        QLatin1String(objectPath), QLatin1String(interfaceName), QStringLiteral("Update"));
    update << QLatin1String(appURI)
           << QVariantMap {
                  { QStringLiteral("count"), isNumber ? count : qint64(0) },
                  { QStringLiteral("count-visible"), isNumber && count > 0 },
              };
    connection_.send(update);
}

} // namespace tavren
