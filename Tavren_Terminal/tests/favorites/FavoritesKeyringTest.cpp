// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring and a private
// home.
#include "FavoritesTestSupport.h"

#include "connections/KeychainHelper.h"
#include "favorites/FavoritesStore.h"
#include "favorites/PushForgetting.h"
#include "platform/Defaults.h"
#include "platform/LibsecretStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace tavren {
namespace {

// secret-tool, as another program of the session sees the keyring: the exit code of a lookup.
int lookup(const QString& service, const QString& account)
{
    // A separate process sees what really reached the keyring service, not something remembered
    // inside this one. Exit code 0 means the login was found. A tool that does not start or does
    // not end within 30 seconds gives -1.
    QProcess process;
    process.start(QStringLiteral("secret-tool"), { "lookup", "service", service, "account", account });
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    return process.exitCode();
}

// Builds stores over the same two settings files, so that a second store in a test behaves like a
// restart of the program.
class FavoritesKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // Never the developer's own keyring.
        if (qEnvironmentVariable("TAVREN_TEST_HOME").isEmpty())
            GTEST_SKIP() << "run through tests/peers/with-keyring.sh";
        // Reached only inside the private session: GTEST_SKIP returns from SetUp, and the test
        // body is then not run.
        KeychainHelper::resetForTesting();
    }

    std::unique_ptr<FavoritesStore> makeStore(PushForgetting& push)
    {
        // The store is given the address of push, so the caller's object has to outlive the store.
        return std::make_unique<FavoritesStore>(
            FavoritesStore::standardStorageKey, FavoritesStore::Services { &user_, &suite_, &push });
    }

    QTemporaryDir dir_;
    Defaults user_ { dir_.filePath("user.conf") };
    Defaults suite_ { dir_.filePath("suite.conf") };
};

TEST_F(FavoritesKeyring, DeletingRemovesTheKeyringLoginAndPushRecordUnlessShared)
{
    ASSERT_TRUE(KeychainHelper::saveCredential("bbs.example.com", 2301, true, "alice", "pw-a"));
    ASSERT_TRUE(KeychainHelper::saveCredential("solo.example.com", 23, false, "bob", "pw-b"));
    // The service text is built from the host in lower case, the port and, for TLS, the suffix
    // "?tls=1". The plain login further down has no suffix.
    const QString service = "tavren-bbs://bbs.example.com:2301?tls=1";
    ASSERT_EQ(lookup(service, "alice"), 0);

    // These two differ only in the case of the host, so both stand for the one stored login.
    Favorite first = test::tavrenBoard("First", "bbs.example.com", "alice");
    Favorite second = test::tavrenBoard("Second", "BBS.EXAMPLE.com", "alice");
    Favorite solo = test::telnetBoard("Solo", "Solo.Example.com");
    solo.username = "bob";
    LibsecretStore keyring;
    const QString pushAccount = "board-" + Favorite::idText(solo.id);
    ASSERT_EQ(
        keyring.add({ "com.tavren.push", pushAccount, "{}", std::nullopt, std::nullopt }), SecretStatus::Ok);

    // The real push clean-up runs here, against the record added just above.
    const auto store = makeStore(PushForgetting::standard());
    for (const Favorite& favorite : { first, second, solo })
        ASSERT_TRUE(store->add(favorite));

    // The order matters: the login must outlast the first removal, while Second still needs it,
    // and go with the second.
    store->remove(first);
    EXPECT_EQ(lookup(service, "alice"), 0) << "the second favourite still uses the login";
    store->remove(second);
    EXPECT_NE(lookup(service, "alice"), 0);
    store->remove(solo);
    EXPECT_NE(lookup("tavren-bbs://solo.example.com:23", "bob"), 0);
    EXPECT_NE(lookup("com.tavren.push", pushAccount), 0);
    EXPECT_TRUE(store->favorites().isEmpty());
}

TEST_F(FavoritesKeyring, LoadFillsInTheUserNameOfTheStoredLogin)
{
    ASSERT_TRUE(KeychainHelper::saveCredential("fill.example.com", 2301, true, "carol", "pw-c"));
    Favorite board = test::tavrenBoard("Fill", "Fill.Example.com", "x");
    board.username.reset();
    // Written past the store, as an earlier run would have left it, so that the user name is still
    // missing when the store loads.
    user_.setValue(FavoritesStore::standardStorageKey,
        QJsonDocument(QJsonArray { board.toJson() }).toJson(QJsonDocument::Compact));
    test::RecordingPushForgetting push;
    EXPECT_EQ(makeStore(push)->favorites()[0].username, QString("carol"));
    EXPECT_EQ(makeStore(push)->favorites()[0].username, QString("carol")) << "and saved it";
}

} // namespace
} // namespace tavren
