// Runs under tests/notifications/with-dunst.sh: a private session bus with dunst as the notification server.
// The window's switches reach the launcher badge through the chat notifier; dbus-monitor shows each Update
// signal as a dock receives it.
#include "NotificationBusMonitor.h"
#include "SettingsTestSupport.h"

#include "notifications/ChatNotifier.h"
#include "notifications/LauncherEntryBadge.h"
#include "settings/ui/AppSettingsView.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QRegularExpression>
#include <QUuid>

#include <gtest/gtest.h>

namespace tavren {
namespace {

struct BadgeUpdate {
    qint64 count = -1;
    bool visible = false;

    friend bool operator==(const BadgeUpdate&, const BadgeUpdate&) = default;
    friend void PrintTo(const BadgeUpdate& update, std::ostream* out)
    {
        *out << update.count << (update.visible ? " shown" : " hidden");
    }
};

// The launcher Update signals in what dbus-monitor printed, in order. The badge always sends both fields, so
// a signal missing one is still being printed: it ends the list rather than counting as an update.
QList<BadgeUpdate> badgeUpdates(const QString& monitored)
{
    static const QRegularExpression count(QStringLiteral("string \"count\"\\s+variant\\s+int64 (-?\\d+)"));
    static const QRegularExpression visible(
        QStringLiteral("string \"count-visible\"\\s+variant\\s+boolean (true|false)"));
    QList<BadgeUpdate> updates;
    const QStringList signalsSeen = monitored.split(QStringLiteral("member=Update"));
    for (qsizetype each = 1; each < signalsSeen.size(); ++each) {
        // The signal's arguments run to the next message dbus-monitor prints.
        const QString body
            = signalsSeen[each].section(QRegularExpression(QStringLiteral("\\n(signal|method) ")), 0, 0);
        const QRegularExpressionMatch countFound = count.match(body);
        const QRegularExpressionMatch visibleFound = visible.match(body);
        if (!countFound.hasMatch() || !visibleFound.hasMatch())
            break;
        updates << BadgeUpdate { countFound.captured(1).toLongLong(),
            visibleFound.captured(1) == QLatin1String("true") };
    }
    return updates;
}

TEST(SettingsDesktop, CountOnAppIconAndTheMailSwitchRecomputeTheBadge)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "run through with-dunst.sh";
    SettingsFixture fixture;
    LauncherEntryBadge badge;
    ChatNotifier::Services services;
    services.defaults = &fixture.defaults();
    services.badge = &badge;
    ChatNotifier notifier(std::move(services));
    AppSettingsView::Parts parts;
    parts.defaults = &fixture.defaults();
    parts.trust = &fixture.trust();
    RecordingSoundPlayer sounds;
    parts.sounds = &sounds;
    AppSettingsView view(std::move(parts));
    view.show();

    NotificationBusMonitor monitor;
    const QUuid board = QUuid::createUuid();
    notifier.setUnread(2, board);
    notifier.setMailCount(3, board);
    const auto seen = [&](qsizetype updates) {
        return settingsWaitFor([&] { return badgeUpdates(monitor.text()).size() >= updates; });
    };
    ASSERT_TRUE(seen(1)) << monitor.text().toStdString();
    EXPECT_EQ(badgeUpdates(monitor.text()).back(), (BadgeUpdate { 5, true }));

    // The Mail switch writes both mail keys; only the badge key moves the badge, to the chat count alone.
    view.findChild<QCheckBox*>("mailNotifications")->click();
    ASSERT_TRUE(seen(2)) << monitor.text().toStdString();
    EXPECT_EQ(badgeUpdates(monitor.text()).back(), (BadgeUpdate { 2, true }));

    view.findChild<QCheckBox*>("countOnAppIcon")->click();
    ASSERT_TRUE(seen(3)) << monitor.text().toStdString();
    EXPECT_FALSE(badgeUpdates(monitor.text()).back().visible);

    view.findChild<QCheckBox*>("countOnAppIcon")->click();
    ASSERT_TRUE(seen(4)) << monitor.text().toStdString();
    EXPECT_EQ(badgeUpdates(monitor.text()).back(), (BadgeUpdate { 2, true }));
    EXPECT_EQ(badgeUpdates(monitor.text()).size(), 4) << "one signal per change";
}

} // namespace
} // namespace tavren
