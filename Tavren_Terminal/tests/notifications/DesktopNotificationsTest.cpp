// Runs under with-dunst.sh: a private session bus whose notification server is dunst on a private Xvfb.
#include "NotificationTestSupport.h"

#include "NotificationBusMonitor.h"
#include "notifications/FreedesktopNotifications.h"
#include "notifications/LauncherEntryBadge.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace tavren {
namespace {

const QUuid boardID = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
// QUuid::toString() would add braces by default. This bare upper-case form is the one the tap is
// expected to carry as its "favorite".
const QString boardText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// Blocks until the program ends, for at most ten seconds, then kills it and gives it one more
// second to go. The exit code is not looked at: a program that cannot start gives empty output,
// which displayedCount() reads as 0 and history() as an empty list.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(1'000);
    }
    return process.readAllStandardOutput();
}

// Notifications on screen or waiting for room on it.
int displayedCount()
{
    return run("dunstctl", { "count", "displayed" }).trimmed().toInt()
        + run("dunstctl", { "count", "waiting" }).trimmed().toInt();
}

// What dunst kept of the notifications it closed: summary and body of each, newest first.
QList<std::pair<QString, QString>> history()
{
    QList<std::pair<QString, QString>> entries;
    const QJsonArray all
        = QJsonDocument::fromJson(run("dunstctl", { "history" })).object().value("data").toArray();
    // The tool prints {"data": [[entry, entry]]}, so the entries sit in the first inner array, and
    // each field of an entry is again an object with its value under "data". An empty or
    // unreadable answer makes at(0) undefined, and the loop then has nothing to visit.
    for (const QJsonValue& each : all.at(0).toArray()) {
        const QJsonObject entry = each.toObject();
        entries.append({ entry.value("summary").toObject().value("data").toString(),
            entry.value("body").toObject().value("data").toString() });
    }
    return entries;
}

// A dock's side of the launcher badge: a connection of its own to the session bus that takes every
// Update signal, whoever sends it.
class BadgeListener : public QObject {
    Q_OBJECT
public:
    BadgeListener()
        : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName))
    {
        // The empty service and path leave the match rule open to any sender and any object; only
        // the interface and the signal name select. The string-based SLOT needs the moc output
        // included at the end of the file.
        connection_.connect({}, {}, QLatin1String(LauncherEntryBadge::interfaceName), "Update", this,
            SLOT(received(QDBusMessage)));
        // The bus takes one connection's messages in order: once it has answered a call sent after
        // the match rule, the rule is in place and no later signal can pass us by.
        connection_.call(QDBusMessage::createMethodCall(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId"));
    }
    ~BadgeListener() override { QDBusConnection::disconnectFromBus(connectionName); }

    struct Update {
        QString uri;
        QVariantMap properties;
    };
    QList<Update> updates;

private slots:
    void received(const QDBusMessage& message)
    {
        const QList<QVariant> arguments = message.arguments();
        // A map nested in a message arrives as a QDBusArgument still to be unpacked, so a plain
        // toMap() would give an empty map; qdbus_cast does the unpacking. Messages without exactly
        // two arguments are left out of the list.
        if (arguments.size() == 2)
            updates.append({ arguments[0].toString(), qdbus_cast<QVariantMap>(arguments[1]) });
    }

private:
    // Qt keeps connections by name and hands out the existing one when a name is asked for again,
    // so two listeners alive together would share a connection, and the first to go would
    // disconnect both.
    static constexpr const char* connectionName = "badge-listener";
    QDBusConnection connection_;
};

// Runs a real ChatNotifier against the real notification server and session bus. The notifier
// holds plain pointers to the centre, the badge and the defaults, so it is declared after the
// first two and destroyed before them, while the defaults live in the base class and outlast all
// three. Each id the server gives out is collected in posted_, which the tests wait on to know
// that a notification has arrived.
class DesktopNotifications : public testing::Test, protected NotificationFixture {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariable("DISPLAY").isEmpty() || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "run through with-dunst.sh";
        ChatNotifier::Services services;
        services.defaults = &defaults();
        services.center = &center_;
        services.badge = &badge_;
        // The program counts as being in the background for the whole test, so no notification is
        // held back because the user is already looking at it.
        services.isApplicationActive = [] { return false; };
        services.activateApplication = [this] { ++activations_; };
        notifier_ = std::make_unique<ChatNotifier>(std::move(services));
        notifier_->start();
        QObject::connect(&center_, &FreedesktopNotifications::posted,
            [this](const QString&, uint id) { posted_.append(id); });
    }
    // The server outlives the single test, so whatever is still on screen would be counted by the
    // displayedCount() of the next one.
    void TearDown() override { run("dunstctl", { "close-all" }); }

    static QJsonObject message(qint64 id, const QString& body)
    {
        return { { "id", id }, { "from", "alice" }, { "room", "lobby" }, { "body", body } };
    }

    FreedesktopNotifications center_;
    LauncherEntryBadge badge_;
    int activations_ = 0;
    QList<uint> posted_;
    std::unique_ptr<ChatNotifier> notifier_;
    const ChatBoard board_ { boardID, "Retro BBS" };
};

TEST_F(DesktopNotifications, ChatMessageShowsOnceWithItsTextEscapedForMarkup)
{
    // The monitor has to be listening before the first notification goes out, because the checks
    // below count every Notify call and the one GetCapabilities call.
    NotificationBusMonitor monitor;
    notifier_->notifyChatMessage(message(5, "see <b>this</b> & that"), board_);
    // The same id again, at once and later: one notification, replaced in place.
    notifier_->notifyChatMessage(message(5, "see <b>this</b> & that"), board_);
    ASSERT_TRUE(waitUntil([&] { return posted_.size() == 2; }));
    // An equal id means that the server replaced the notification rather than adding a second one.
    EXPECT_EQ(posted_[0], posted_[1]);
    notifier_->notifyChatMessage(message(5, "edited"), board_);
    ASSERT_TRUE(waitUntil([&] { return posted_.size() == 3; }));
    EXPECT_EQ(posted_[2], posted_[0]);
    EXPECT_EQ(displayedCount(), 1);
    ASSERT_TRUE(center_.capabilities());
    EXPECT_TRUE(center_.capabilities()->contains("body-markup"));

    ASSERT_TRUE(waitUntil([&] { return monitor.complete("Notify").size() == 3; }));
    EXPECT_TRUE(monitor.text().contains("string \"see &lt;b&gt;this&lt;/b&gt; &amp; that\""));
    EXPECT_EQ(monitor.text().count("member=GetCapabilities"), 1) << "asked once";
    EXPECT_TRUE(monitor.text().contains("string \"suppress-sound\""));

    // The history holds closed notifications only, so the one on screen must be closed before its
    // final text can be read back.
    run("dunstctl", { "close-all" });
    ASSERT_TRUE(waitUntil([&] { return displayedCount() == 0; }));
    const auto shown = history();
    // Three posts leave a single entry, with the text of the last one: replacing a notification
    // does not put the earlier text into the history.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].first, QStringLiteral("alice in #lobby"));
    EXPECT_EQ(shown[0].second, QStringLiteral("edited"));
}

// Follows a click from dunst through the notifier: the tap is signalled with board and room, is
// kept as the pending tap, and brings the program forward once.
TEST_F(DesktopNotifications, DefaultActionReachesTheTap)
{
    QList<QVariantMap> taps;
    QObject::connect(notifier_.get(), &ChatNotifier::openChatFromNotification,
        [&](const QVariantMap& tap) { taps.append(tap); });
    notifier_->notifyChatMessage(message(8, "hello"), board_);
    // The action is addressed by position, 0 being the first notification, so dunst must already
    // hold one when the command runs.
    ASSERT_TRUE(waitUntil([&] { return posted_.size() == 1 && displayedCount() == 1; }));
    run("dunstctl", { "action", "0" });
    ASSERT_TRUE(waitUntil([&] { return !taps.isEmpty(); }));
    const QVariantMap expected { { "favorite", boardText }, { "room", "lobby" } };
    EXPECT_EQ(taps, QList<QVariantMap> { expected });
    EXPECT_EQ(notifier_->pendingTap(), expected);
    EXPECT_EQ(activations_, 1);
}

// dunst plays no sounds (no "sound" capability): a hint would be dropped in silence, so every sound is
// played by the program itself and the server is asked for silence.
TEST_F(DesktopNotifications, AServerWithoutSoundsLeavesEverySoundToTheProgram)
{
    // The capabilities are empty until the server has answered. This soundless notification makes
    // the centre ask, so the answer is known before the sounds are tried.
    center_.add({ "probe", "Retro BBS", "probe", {}, std::nullopt, {} });
    ASSERT_TRUE(waitUntil([&] { return posted_.size() == 1; }));
    ASSERT_TRUE(center_.capabilities());
    ASSERT_FALSE(center_.capabilities()->contains("sound")) << "the peer is a server without sounds";
    QList<NotificationSound> played;
    center_.playSound = [&](const NotificationSound& sound) { played.append(sound); };
    center_.soundFile = [](const NotificationSound& sound) { return "/tmp/" + sound.fileName(); };
    const NotificationSound sounds[] = { { true, {} }, { false, "wing-flap" } };
    for (const NotificationSound& sound : sounds) {
        SCOPED_TRACE(sound.name.toStdString());
        // A new monitor for each sound sees only this round's Notify, so front() below cannot
        // return the call of an earlier round.
        NotificationBusMonitor monitor;
        // The probe has already added one id, so the first round waits for the count to go from 1
        // to 2 and the second from 2 to 3.
        const int before = int(posted_.size());
        center_.add({ "sound-" + sound.name, "Retro BBS", "hello", {}, sound, {} });
        ASSERT_TRUE(waitUntil([&] { return posted_.size() == before + 1; }));
        ASSERT_TRUE(waitUntil([&] { return !monitor.complete("Notify").isEmpty(); }));
        const QString notify = monitor.complete("Notify").front();
        EXPECT_TRUE(notify.contains("string \"suppress-sound\"")) << notify.toStdString();
        EXPECT_FALSE(notify.contains("string \"sound-name\"")) << notify.toStdString();
        EXPECT_FALSE(notify.contains("string \"sound-file\"")) << notify.toStdString();
        ASSERT_FALSE(played.isEmpty());
        EXPECT_EQ(played.back(), sound);
    }
}

// The test waits for the signals themselves, whole, as a dock receives them.
TEST_F(DesktopNotifications, BadgeSignalCarriesTheCount)
{
    // Signals are not repeated for late listeners, so the dock must be connected before the first
    // count is set.
    BadgeListener dock;
    notifier_->setMailCount(3, boardID);
    notifier_->setMailCount(0, boardID);
    ASSERT_TRUE(waitUntil([&] { return dock.updates.size() == 2; })) << dock.updates.size();
    for (const BadgeListener::Update& update : dock.updates)
        EXPECT_EQ(update.uri, QLatin1String(LauncherEntryBadge::appURI));
    const QVariantMap shown = dock.updates[0].properties;
    // The count has to travel as a 64-bit integer, D-Bus type x. The type is checked apart from
    // the value because toLongLong() would also accept a 32-bit one.
    EXPECT_EQ(shown.value("count").metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(shown.value("count").toLongLong(), 3);
    EXPECT_EQ(shown.value("count-visible"), QVariant(true));
    // A count of 0 is sent as an update that hides the badge, not left unsent.
    EXPECT_EQ(dock.updates[1].properties.value("count-visible"), QVariant(false));
}

// Both kinds of quote stay as they are, and an ampersand produced by the escaping is not escaped
// again: "<" becomes "&lt;", not "&amp;lt;".
TEST(DesktopNotificationMarkup, OnlyTheThreeMarkupCharactersAreEscaped)
{
    EXPECT_EQ(FreedesktopNotifications::escapeMarkup("a<b>&\"c' <img src=x>"),
        QStringLiteral("a&lt;b&gt;&amp;\"c' &lt;img src=x&gt;"));
}

} // namespace
} // namespace tavren

#include "DesktopNotificationsTest.moc"
