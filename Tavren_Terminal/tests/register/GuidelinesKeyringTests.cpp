// Runs under tests/peers/with-keyring.sh: the guidelines agreement against a real, unlocked gnome-keyring in
// a private D-Bus session, as another program of the session (secret-tool) sees it.
#include "connections/CommunityGuidelines.h"
#include "platform/Defaults.h"
#include "platform/LibsecretStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

// Returns what the tool printed on either stream, or nothing when it had to be killed after 10
// seconds, so a hanging tool fails the comparison and not the whole run.
QByteArray secretTool(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return process.readAll();
}

// An item of the same service and account as ours, written by another program under its own schema.
bool secretToolStore(const QStringList& attributes)
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), QStringList { "store", "--label=elsewhere" } + attributes);
    // secret-tool reads the secret from its input up to the end, so the channel must be closed or
    // it would wait for more. No newline is sent, as it would become part of the secret.
    process.write("1");
    process.closeWriteChannel();
    return process.waitForFinished(10'000) && process.exitCode() == 0;
}

bool isMapped(const QByteArray& library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// Locks the default collection as the desktop does at the screen lock; nothing here can unlock it again.
bool lockDefaultCollection()
{
    const QString service = QStringLiteral("org.freedesktop.secrets");
    const QString path = QStringLiteral("/org/freedesktop/secrets");
    const QString interface = QStringLiteral("org.freedesktop.Secret.Service");
    // Lock takes the paths of collections, while "default" is only an alias, so the real path is
    // asked for first.
    QDBusMessage alias
        = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ReadAlias"));
    alias.setArguments({ QStringLiteral("default") });
    const QDBusMessage aliasReply = QDBusConnection::sessionBus().call(alias);
    if (aliasReply.type() != QDBusMessage::ReplyMessage)
        return false;
    QDBusMessage lock = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Lock"));
    lock.setArguments({ QVariant::fromValue(
        QList<QDBusObjectPath> { aliasReply.arguments().value(0).value<QDBusObjectPath>() }) });
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage;
}

// The answer given later, waited for in the event loop; nothing while the call itself runs.
std::optional<SecretStatus> laterAnswer(SecretStore& store, const SecretQuery& query)
{
    // An empty result has two meanings, an answer given within the call or none in 20 seconds, and
    // both fail a comparison with a status. The context ends with this function, so an answer that
    // comes after the time limit cannot write to the local variable.
    QObject context;
    std::optional<SecretStatus> answer;
    store.containsWithoutUnlockingLater(query, &context, [&](SecretStatus status) { answer = status; });
    if (answer)
        return std::nullopt;
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return answer;
}

// Gives each test an empty settings file in a directory of its own, while the keyring is the one
// of the session. Skipping in SetUp() keeps the test body from running, so nothing is stored
// outside the private session.
class GuidelinesKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // Never the developer's own keyring.
        if (qEnvironmentVariableIsEmpty("TAVREN_TEST_HOME"))
            GTEST_SKIP() << "run through tests/peers/with-keyring.sh";
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath(QStringLiteral("settings.conf")) };
    LibsecretStore store;
};

TEST_F(GuidelinesKeyring, TwoAgreesLeaveOneItemWithTheLabelAndTheValue)
{
    EXPECT_FALSE(CommunityGuidelines::isAccepted(defaults, store));
    CommunityGuidelines::accept(defaults, store);
    // The second agreement must replace or keep the first item. A second item would show in the
    // count below.
    CommunityGuidelines::accept(defaults, store);

    const QString listing = QString::fromUtf8(
        secretTool({ "search", "--all", "service", "tavren-community-guidelines", "account", "accepted" }));
    // The search prints a line beginning with "[/" for each item, its object path. The multiline
    // option lets "^" match at every line; without it the count could not exceed 1 and a duplicate
    // would go unseen.
    EXPECT_EQ(
        listing.count(QRegularExpression(QStringLiteral("^\\[/"), QRegularExpression::MultilineOption)), 1)
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("label = Tavren Terminal community guidelines")))
        << listing.toStdString();
    // The lookup prints the bare secret, and with both streams merged an error message would also
    // break the equality.
    EXPECT_EQ(secretTool({ "lookup", "service", "tavren-community-guidelines", "account", "accepted" }), "1");
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("communityGuidelinesAccepted")));
}

TEST_F(GuidelinesKeyring, AnItemWithoutTheSettingsFlagReadsAsAgreedAndSetsTheFlag)
{
    // An agreement made with settings of another home (another machine sharing the keyring).
    ASSERT_EQ(store.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    // Makes sure that the flag checked at the end was set by the reading and did not come from the
    // settings file.
    EXPECT_FALSE(defaults.contains(QStringLiteral("communityGuidelinesAccepted")));
    // The reading has a side effect: an agreement found in the store is written to the settings,
    // so later readings do not need the keyring.
    EXPECT_TRUE(CommunityGuidelines::isAccepted(defaults, store));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("communityGuidelinesAccepted")));
}

// The question every first start asks goes over D-Bus: a keyring without the agreement leaves libsecret (and
// GLib's libraries) unloaded.
TEST_F(GuidelinesKeyring, AStartWithoutTheAgreementLeavesLibsecretUnloaded)
{
    bool found = false;
    QObject context;
    CommunityGuidelines::findInKeyring(defaults, store, &context, [&] { found = true; });
    // Asks the same question a second time and runs the event loop until that is answered, which
    // gives the first one time to be answered as well. Its callback stays silent when there is no
    // agreement.
    EXPECT_EQ(laterAnswer(store, CommunityGuidelines::keyringQuery()), SecretStatus::NotFound);
    EXPECT_FALSE(found);
    EXPECT_FALSE(CommunityGuidelines::isAccepted(defaults, store));
    // Checked last, so that it covers all the ways of asking used above, the waiting one in
    // isAccepted() included.
    EXPECT_FALSE(isMapped("libsecret-1")) << "the start's question loaded libsecret";
    EXPECT_FALSE(isMapped("libgio-2.0"));
}

// The D-Bus answer agrees with libsecret's own search of the default collection, item by item.
TEST_F(GuidelinesKeyring, ThePresenceAnswerAgreesWithLibsecretsSearch)
{
    ASSERT_EQ(store.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    // This item has to exist for the last case to mean anything: its attributes match that query,
    // and only the schema sets it apart.
    ASSERT_TRUE(secretToolStore({ "service", "tavren-other", "account", "accepted" }));
    // A query without an account matches an item of any account, while a service must match as a
    // whole: "tavren-community" does not find "tavren-community-guidelines".
    struct Case {
        SecretQuery query;
        SecretStatus expected;
    };
    const Case cases[] = {
        { { "tavren-community-guidelines", QStringLiteral("accepted") }, SecretStatus::Ok },
        { { "tavren-community-guidelines", std::nullopt }, SecretStatus::Ok },
        { { "tavren-community-guidelines", QStringLiteral("someone") }, SecretStatus::NotFound },
        { { "tavren-community", QStringLiteral("accepted") }, SecretStatus::NotFound },
        // Another program's item: the same attributes under another schema is not ours.
        { { "tavren-other", QStringLiteral("accepted") }, SecretStatus::NotFound },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.query.service.toStdString() + " " + each.query.account.value_or("-").toStdString());
        // The same query is asked in three ways: the store's own call, the one that answers later,
        // and the base class's version. Naming the base class bypasses the override, so the
        // general search can be compared with the short one.
        EXPECT_EQ(store.containsWithoutUnlocking(each.query), each.expected);
        EXPECT_EQ(laterAnswer(store, each.query), each.expected) << "without waiting";
        EXPECT_EQ(store.SecretStore::containsWithoutUnlocking(each.query), each.expected)
            << "libsecret's search";
    }
}

TEST_F(GuidelinesKeyring, ALockedKeyringHoldsNoAgreementAndAsksForNothing)
{
    // The item must be added before the lock, as a locked collection would not take it. It also
    // shows that the answers below come from the lock and not from an empty keyring.
    ASSERT_EQ(store.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    ASSERT_TRUE(lockDefaultCollection());
    const SecretQuery query = CommunityGuidelines::keyringQuery();
    // A locked keyring is told apart from one without the item: the status is Unavailable and not
    // NotFound, though isAccepted() turns both into false.
    EXPECT_EQ(store.containsWithoutUnlocking(query), SecretStatus::Unavailable);
    EXPECT_EQ(laterAnswer(store, query), SecretStatus::Unavailable);
    EXPECT_EQ(store.SecretStore::containsWithoutUnlocking(query), SecretStatus::Unavailable);
    EXPECT_FALSE(CommunityGuidelines::isAccepted(defaults, store));
}

TEST_F(GuidelinesKeyring, AnAgreementFoundLaterIsCopiedIntoTheSettingsAndAGoneAskerHearsNothing)
{
    ASSERT_EQ(store.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    int gone = 0;
    {
        // The asker is destroyed before the event loop has run, so its question is still open when
        // it goes.
        QObject asker;
        CommunityGuidelines::findInKeyring(defaults, store, &asker, [&] { ++gone; });
    }
    bool found = false;
    QObject context;
    CommunityGuidelines::findInKeyring(defaults, store, &context, [&] { found = true; });
    EXPECT_FALSE(found) << "answered within the call";
    // The flag, too, is set only when the answer arrives, so the call alone changes nothing in the
    // settings.
    EXPECT_FALSE(defaults.boolValue(QStringLiteral("communityGuidelinesAccepted")));
    QElapsedTimer waited;
    waited.start();
    while (!found && waited.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(found);
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("communityGuidelinesAccepted")));
    // Checked after the later question was answered, by which time the event loop has run long
    // enough for the earlier one to show itself.
    EXPECT_EQ(gone, 0);
}

TEST_F(GuidelinesKeyring, AStoreWithoutItsLibraryAnswersUnavailable)
{
    // The null argument makes a store that has no library to work with. The second check also
    // shows that even this answer comes through the event loop, as laterAnswer() rejects one given
    // within the call.
    LibsecretStore withoutLibrary(nullptr);
    EXPECT_EQ(withoutLibrary.containsWithoutUnlocking(CommunityGuidelines::keyringQuery()),
        SecretStatus::Unavailable);
    EXPECT_EQ(laterAnswer(withoutLibrary, CommunityGuidelines::keyringQuery()), SecretStatus::Unavailable);
}

} // namespace
} // namespace tavren
