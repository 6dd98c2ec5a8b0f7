/*
 * Checks how logins and the guidelines agreement are kept, using two in-memory secret stores and a
 * settings file in a private folder. The tests seed these places, call the static functions of
 * KeychainHelper or CommunityGuidelines, and then look at what was returned and what each place
 * still holds. The stores start empty for each test, but the settings last as long as the process,
 * so a test that depends on a settings key writes or removes it first. A load can change its
 * sources as well as read them, since it moves a login towards the preferred store.
 */
#include "PrivateConfigHome.h"

#include "connections/CommunityGuidelines.h"
#include "connections/KeychainHelper.h"
#include "platform/Defaults.h"
#include "platform/InMemorySecretStore.h"
#include "platform/UnavailableSecretStore.h"

#include "TavrenANSI/Log.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavren {
namespace {

// The folder lasts until static destruction, so settings written by one test are still there for
// the next one in the same process.
const PrivateConfigHome configHome;

using Login = KeychainHelper::Login;

class CredentialsKeychain : public testing::Test {
protected:
    void SetUp() override
    {
        // The first argument is the preferred store and the second the legacy one. Both are handed
        // over by address, so they must be taken out again before the fixture dies.
        SecretStore::replaceForTesting(&preferred_, &legacy_);
        // An unavailable preferred store is remembered for the whole process. Without this reset,
        // the test that provokes it would stop the moves that later tests expect.
        KeychainHelper::resetForTesting();
    }

    // Runs before the member stores are destroyed, so the pointers given in SetUp do not outlive
    // them.
    void TearDown() override { SecretStore::replaceForTesting(nullptr, nullptr); }

    // Leaves the label unset, so a label seen after a load must have been made by the move.
    static SecretItem item(const QString& service, const QString& account, const QByteArray& secret)
    {
        return { service, account, secret, std::nullopt, QStringLiteral("BBS Password") };
    }

    // Takes the password already encoded, so a test can also pass text that is not base64. For
    // "alice" and the base64 of "pw" the result is {"password":"cHc=","username":"alice"}.
    static QByteArray fallbackJson(const QString& username, const QByteArray& encodedPassword)
    {
        return QJsonDocument(
            QJsonObject { { "username", username }, { "password", QString::fromLatin1(encodedPassword) } })
            .toJson(QJsonDocument::Compact);
    }

    // The key is built from the full service name, scheme and port included, so each address has
    // its own fallback entry.
    static QString fallbackKey(const QString& service)
    {
        return QStringLiteral("tavren.credential.") + service;
    }

    InMemorySecretStore preferred_;
    InMemorySecretStore legacy_;
};

// serviceName does not fold case itself. The lower-cased name that the other tests find in the
// stores comes from the save and load paths.
TEST_F(CredentialsKeychain, ServiceNamesSpellTheHostAsGiven)
{
    struct Case {
        QString host;
        int port;
        bool tls;
        QString expected;
    };
    // The port is written even when it is 23, TLS adds a suffix, and an IPv6 address goes in
    // without brackets, so "::1" and 992 give "::1:992".
    const Case cases[] = {
        { "bbs.example.com", 23, false, "tavren-bbs://bbs.example.com:23" },
        { "BBS.Example.com", 2323, true, "tavren-bbs://BBS.Example.com:2323?tls=1" },
        { "::1", 992, true, "tavren-bbs://::1:992?tls=1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeychainHelper::serviceName(c.host, c.port, c.tls), c.expected);
}

TEST_F(CredentialsKeychain, SavingWritesTheCanonicalNameWithTheTypedLabelAndReplacesInPlace)
{
    ASSERT_TRUE(
        KeychainHelper::saveCredential("BBS.Example.com", 2323, true, "Alice", QStringLiteral("pässword")));
    // This spelling lower-cases to the same service name as the first save, so the existing item
    // has to be updated, label included.
    ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.COM", 2323, true, "Alice", "second"));

    const QList<SecretItem> items = preferred_.items();
    // An ASSERT, because the checks below index the first element, which does not exist in an
    // empty list.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].service, "tavren-bbs://bbs.example.com:2323?tls=1");
    EXPECT_EQ(items[0].account, "Alice");
    EXPECT_EQ(items[0].secret, QByteArray("second"));
    // The label follows the spelling of the latest save and leaves out the scheme and the TLS
    // mark.
    EXPECT_EQ(items[0].label, QStringLiteral("bbs.example.COM:2323"));
    EXPECT_EQ(items[0].description, QStringLiteral("BBS Password"));
    EXPECT_TRUE(legacy_.items().isEmpty());

    EXPECT_EQ(KeychainHelper::loadCredential("bBs.ExAmPlE.cOm", 2323, true), (Login { "Alice", "second" }));
    // The same address without TLS is another login.
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 2323, false), std::nullopt);
}

TEST_F(CredentialsKeychain, AnEmptyPasswordIsEmptyDataAndLoadsAsTheEmptyString)
{
    ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.com", 23, false, "guest", ""));
    // A zero-length secret still counts as a stored login. The load must return it with an empty
    // password and not report that nothing was found.
    EXPECT_TRUE(preferred_.items().at(0).secret.isEmpty());
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "guest", "" }));
}

TEST_F(CredentialsKeychain, AnAccountNarrowsTheLoad)
{
    const QString service = "tavren-bbs://bbs.example.com:23";
    preferred_.add(item(service, "alice", "a"));
    preferred_.add(item(service, "bob", "b"));
    // With no account given, the item that was added first answers.
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "alice", "a" }));
    EXPECT_EQ(
        KeychainHelper::loadCredential("bbs.example.com", 23, false, QString("bob")), (Login { "bob", "b" }));
    // A name without an item gives nothing, even though other users have logins for the same
    // service.
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false, QString("carol")), std::nullopt);
}

// A login in any other place ends up in the preferred store under the canonical name, and nowhere else.
TEST_F(CredentialsKeychain, LoginsFoundElsewhereMoveToTheCanonicalPlace)
{
    struct Case {
        const char* name;
        bool inLegacy;
        QString service;
    };
    // The combination of preferred store and canonical name is left out because nothing has to
    // move there. The typed-name rows use the same spelling as the load below.
    const Case cases[] = {
        { "legacy store, canonical name", true, "tavren-bbs://bbs.example.com:23" },
        { "preferred store, typed name", false, "tavren-bbs://BBS.Example.com:23" },
        { "legacy store, typed name", true, "tavren-bbs://BBS.Example.com:23" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the test and not once per row, so the rows have to empty the stores
        // themselves.
        preferred_.clear();
        legacy_.clear();
        (c.inLegacy ? legacy_ : preferred_).add(item(c.service, "alice", "pw"));

        EXPECT_EQ(KeychainHelper::loadCredential("BBS.Example.com", 23, false), (Login { "alice", "pw" }));

        // Exactly one item shows a move and not a copy: in the row that starts in the preferred
        // store, a leftover under the typed name would make it two.
        ASSERT_EQ(preferred_.items().size(), 1);
        EXPECT_EQ(preferred_.items()[0].service, "tavren-bbs://bbs.example.com:23");
        // The seeded item had no label, so the move made this one from the host as it was given to
        // the load.
        EXPECT_EQ(preferred_.items()[0].label, QStringLiteral("BBS.Example.com:23"));
        EXPECT_TRUE(legacy_.items().isEmpty());
        // The lower-case spelling now finds the login directly, which shows that the moved item is
        // complete.
        EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "alice", "pw" }));
    }
}

TEST_F(CredentialsKeychain, AMoveThatNoStoreTakesLeavesTheTypedNameAndStillReturnsTheLogin)
{
    const QString mixed = "tavren-bbs://BBS.Example.com:23";
    // Added before the writes are made to fail, because the seeding itself is a write.
    preferred_.add(item(mixed, "alice", "pw"));
    preferred_.failWrites(SecretStatus::Failed);
    legacy_.failWrites(SecretStatus::Failed);

    // Reads still work while writes fail. A move that cannot be completed must cost the user
    // neither the returned login nor the stored item.
    EXPECT_EQ(KeychainHelper::loadCredential("BBS.Example.com", 23, false), (Login { "alice", "pw" }));
    ASSERT_EQ(preferred_.items().size(), 1);
    EXPECT_EQ(preferred_.items()[0].service, mixed);
}

TEST_F(CredentialsKeychain, AnUnavailablePreferredStoreSendsSavesToTheLegacyStoreAndStopsMoves)
{
    // Unavailable, unlike a refused duplicate or a missing item, speaks of the store as a whole,
    // so it is remembered beyond this one save.
    preferred_.failWrites(SecretStatus::Unavailable);
    ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.com", 23, false, "alice", "pw"));
    // The save succeeded through the legacy store, so its return value does not tell that the
    // preferred one was missing. This flag does.
    EXPECT_TRUE(KeychainHelper::syncedKeychainUnavailable());
    ASSERT_EQ(legacy_.items().size(), 1);

    // Even once the preferred store would take it, this process leaves the login where it is.
    preferred_.failWrites(std::nullopt);
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "alice", "pw" }));
    // The login was read from the legacy store, and the remembered flag kept the load from moving
    // it.
    EXPECT_TRUE(preferred_.items().isEmpty());
    EXPECT_EQ(legacy_.items().size(), 1);
}

TEST_F(CredentialsKeychain, ASaveThatBothStoresRefuseReturnsFalseAndWritesNothingElsewhere)
{
    Defaults::standard().setValue("unrelated", 1); // the file exists, so its bytes can be compared
    QFile settings(Defaults::standard().filePath());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray before = settings.readAll();
    // Closed so that the second open below starts again at the beginning and reads the file as it
    // is after the save.
    settings.close();

    preferred_.failWrites(SecretStatus::Unavailable);
    legacy_.failWrites(SecretStatus::Unavailable);
    EXPECT_FALSE(KeychainHelper::saveCredential("bbs.example.com", 23, false, "alice", "hunter2"));

    EXPECT_TRUE(preferred_.items().isEmpty());
    EXPECT_TRUE(legacy_.items().isEmpty());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    // Comparing all bytes catches the password in any form and under any key, which a check of one
    // settings key would not.
    EXPECT_EQ(settings.readAll(), before);
}

TEST_F(CredentialsKeychain, DataThatIsNotUtf8IsNotFoundThereAndTheSearchGoesOn)
{
    QTemporaryDir logDir;
    Log::setLogFilePath((logDir.path() + "/client.log").toStdString());
    Log::setDebugLogging(true);
    const QString service = "tavren-bbs://bbs.example.com:23";
    // The byte 0xff cannot occur in UTF-8. The length is given explicitly so that exactly these
    // two bytes are stored.
    preferred_.add(item(service, "alice", QByteArray("\xff\xfe", 2)));
    legacy_.add(item(service, "alice", "good"));

    // An EXPECT and not an ASSERT, so the lines that put the logging back run even if the load
    // goes wrong.
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "alice", "good" }));
    // The log settings belong to the process. They are put back before the temporary folder that
    // holds the log file is removed.
    Log::setDebugLogging(false);
    Log::resetForTesting();
    Log::setLogFilePath(std::nullopt);
    QFile log(logDir.path() + "/client.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("[Keychain] Read failed: 0"));
}

TEST_F(CredentialsKeychain, FallbackEntriesAreReturnedAndMovedOnlyWhenReadableAndOfTheUser)
{
    // The account is what the load asks for, not what is stored. The last field stands for two
    // results at once: the login is returned, and its entry leaves the settings.
    struct Case {
        const char* name;
        QByteArray stored;
        std::optional<QString> account;
        bool returned;
    };
    // The refused rows fail at different steps: the user differs, the base64 does not decode, the
    // decoded byte 0xff ("/w==") is not UTF-8, or the entry is not JSON at all.
    const Case cases[] = {
        { "readable, no account", fallbackJson("alice", QByteArray("pw").toBase64()), std::nullopt, true },
        { "readable, same user", fallbackJson("alice", QByteArray("pw").toBase64()), QString("alice"), true },
        { "another user", fallbackJson("alice", QByteArray("pw").toBase64()), QString("bob"), false },
        { "bad base64", fallbackJson("alice", "*not base64*"), std::nullopt, false },
        { "not UTF-8", fallbackJson("alice", QByteArray("\xff", 1).toBase64()), std::nullopt, false },
        { "not JSON", "username=alice", std::nullopt, false },
    };
    const QString service = "tavren-bbs://bbs.example.com:23";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferred_.clear();
        legacy_.clear();
        // Overwrites the entry that a refused row leaves behind.
        Defaults::standard().setValue(fallbackKey(service), c.stored);

        const std::optional<Login> loaded
            = KeychainHelper::loadCredential("bbs.example.com", 23, false, c.account);

        EXPECT_EQ(loaded.has_value(), c.returned);
        // A refused entry stays where it is, so a load does not destroy data that it could not
        // use.
        EXPECT_EQ(Defaults::standard().contains(fallbackKey(service)), !c.returned);
        if (c.returned) {
            EXPECT_EQ(*loaded, (Login { "alice", "pw" }));
            // Moved in (without a label), then on to the preferred store by the next load.
            ASSERT_EQ(legacy_.items().size(), 1);
            EXPECT_EQ(legacy_.items()[0].label, std::nullopt);
            // With a working legacy store the way takes two loads: settings to legacy store, then
            // legacy store to preferred store.
            EXPECT_EQ(
                KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "alice", "pw" }));
            EXPECT_EQ(preferred_.items().size(), 1);
            EXPECT_TRUE(legacy_.items().isEmpty());
        }
    }
}

// As on Linux: the second store takes nothing, so a fallback login goes straight to the keyring.
TEST_F(CredentialsKeychain, WithoutASecondStoreAFallbackLoginMovesIntoTheKeyringAndLeavesTheFile)
{
    UnavailableSecretStore none;
    // The call sets both stores, so the preferred one is passed again although it stays the same.
    SecretStore::replaceForTesting(&preferred_, &none);
    const QString service = "tavren-bbs://bbs.example.com:23";
    Defaults::standard().setValue(fallbackKey(service), fallbackJson("alice", QByteArray("pw").toBase64()));

    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), (Login { "alice", "pw" }));
    // One load is enough here, because there is no legacy store to stop at on the way.
    ASSERT_EQ(preferred_.items().size(), 1);
    // The secret is the decoded password, not the "cHc=" of the settings entry.
    EXPECT_EQ(preferred_.items()[0].secret, QByteArray("pw"));
    EXPECT_FALSE(Defaults::standard().contains(fallbackKey(service)));
}

TEST_F(CredentialsKeychain, RemovingAFallbackKeepsOnlyAReadableEntryOfAnotherUser)
{
    const QString service = "tavren-bbs://bbs.example.com:23";
    const QString key = fallbackKey(service);
    Defaults::standard().setValue(key, fallbackJson("alice", QByteArray("pw").toBase64()));
    // The entry can be read and belongs to alice, so a removal for bob leaves it alone.
    KeychainHelper::removeFallback(service, QString("bob"));
    EXPECT_TRUE(Defaults::standard().contains(key));
    // Without a user the entry goes, whoever it belongs to.
    KeychainHelper::removeFallback(service, std::nullopt);
    EXPECT_FALSE(Defaults::standard().contains(key));

    // The user name in this entry is legible, but the password does not decode, so the entry
    // counts as unreadable and a removal for any user takes it. A load would have left it.
    Defaults::standard().setValue(key, fallbackJson("alice", "*not base64*"));
    KeychainHelper::removeFallback(service, QString("bob"));
    EXPECT_FALSE(Defaults::standard().contains(key));
}

TEST_F(CredentialsKeychain, DeletingRemovesTheUsersLoginEverywhereAndNoOneElses)
{
    const QString canonical = "tavren-bbs://bbs.example.com:23";
    const QString mixed = "tavren-bbs://BBS.Example.com:23";
    // Two names in two stores make four copies of alice's login, and the fallback entry below is
    // the fifth. One call has to remove them all.
    for (InMemorySecretStore* store : { &preferred_, &legacy_ }) {
        store->add(item(canonical, "alice", "a"));
        store->add(item(mixed, "alice", "a"));
    }
    // Shares its service name with alice's item, so a deletion that matched the service alone
    // would take it too.
    preferred_.add(item(canonical, "bob", "b"));
    Defaults::standard().setValue(fallbackKey(canonical), fallbackJson("alice", QByteArray("a").toBase64()));

    KeychainHelper::deleteCredential("BBS.Example.com", 23, false, "alice");

    ASSERT_EQ(preferred_.items().size(), 1);
    EXPECT_EQ(preferred_.items()[0].account, "bob");
    EXPECT_TRUE(legacy_.items().isEmpty());
    // The entry is filed under the lower-cased name although the deletion was given the typed
    // spelling.
    EXPECT_FALSE(Defaults::standard().contains(fallbackKey(canonical)));
}

TEST_F(CredentialsKeychain, GuidelinesAreAcceptedFromTheSettingsOrTheKeyring)
{
    struct Case {
        const char* name;
        bool inSettings;
        bool inKeyring;
        // When set, the keyring fails for this row although it holds the agreement.
        std::optional<SecretStatus> keyringFailure;
        bool accepted;
    };
    const Case cases[] = {
        { "neither", false, false, std::nullopt, false },
        { "settings", true, false, std::nullopt, true },
        { "keyring", false, true, std::nullopt, true },
        { "keyring unavailable", false, true, SecretStatus::Unavailable, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferred_.clear();
        // Lifts the failure of the row before, so that the agreement can be added below. The row's
        // own failure is switched on after that.
        preferred_.failAll(std::nullopt);
        // An accepted row leaves this setting behind, and the next row would then pass without
        // looking at the keyring.
        Defaults::standard().remove("communityGuidelinesAccepted");
        if (c.inSettings)
            Defaults::standard().setValue("communityGuidelinesAccepted", true);
        if (c.inKeyring)
            preferred_.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt });
        preferred_.failAll(c.keyringFailure);

        // An unavailable keyring counts as not accepted, and that answer must not be stored as an
        // agreement.
        EXPECT_EQ(CommunityGuidelines::isAccepted(), c.accepted);
        // An agreement found in the keyring is copied into the settings.
        EXPECT_EQ(Defaults::standard().boolValue("communityGuidelinesAccepted"), c.accepted);
    }
}

} // namespace
} // namespace tavren
