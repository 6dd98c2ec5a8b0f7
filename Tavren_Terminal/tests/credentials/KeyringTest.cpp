// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring and a private
// home.
#include "connections/CommunityGuidelines.h"
#include "connections/KeychainHelper.h"
#include "platform/Defaults.h"
#include "platform/LibsecretStore.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tavren {
namespace {

using Login = KeychainHelper::Login;

struct ToolResult {
    // Stays at -1 when the tool did not start or did not finish in time, so it differs from a
    // normal success.
    int exitCode = -1;
    QByteArray output;
};

// secret-tool, as another program of the session sees the keyring.
ToolResult secretTool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("secret-tool"), arguments);
    // Also returns false when the program could not be started. A tool that hangs is killed and
    // waited for, so that the QProcess is not destroyed while its child still runs.
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(1000);
        return {};
    }
    return { process.exitCode(), process.readAllStandardOutput() };
}

// Searches by the attributes "service" and "account". It agrees with LibsecretStore as long as the
// store files its items under exactly these attribute names.
ToolResult lookup(const QString& service, const QString& account)
{
    return secretTool({ "lookup", "service", service, "account", account });
}

// The object paths of the items of a service, as secret-tool prints them ("[/3]").
QStringList itemPaths(const QString& service)
{
    // The multiline option lets the anchors match at each line, so a path is taken from a line
    // that holds nothing else. From "[/3]" the capture keeps "/3".
    static const QRegularExpression path(
        QStringLiteral("^\\[(/[^\\]]*)\\]$"), QRegularExpression::MultilineOption);
    // Without --all the tool reports a single match, and a duplicate item would go unnoticed.
    const ToolResult listed = secretTool({ "search", "--all", "service", service });
    QStringList paths;
    for (auto match = path.globalMatch(QString::fromUtf8(listed.output)); match.hasNext();)
        paths << match.next().captured(1);
    return paths;
}

// Every file under the folder whose bytes hold the needle.
QStringList filesHolding(const QString& folder, const QByteArray& needle)
{
    QStringList holding;
    // Hidden entries are included because settings and keyring data usually live in dot folders
    // under a home.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be opened is passed over. The names of the matching files are
        // returned, so a failed comparison prints where the text was found.
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            holding << file.fileName();
    }
    return holding;
}

// Works on a real Secret Service. Nothing empties the keyring between tests, so they use different
// service names and have to allow for what earlier ones left.
class CredentialsKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        home_ = qEnvironmentVariable("TAVREN_TEST_HOME");
        // Never the developer's own keyring.
        if (home_.isEmpty())
            GTEST_SKIP() << "run through tests/peers/with-keyring.sh";
    }

    QString home_;
    LibsecretStore store_;
};

TEST_F(CredentialsKeyring, TheStoreAddsFindsReplacesInPlaceAndRemoves)
{
    const QString service = "tavren-test://contract";
    const SecretItem item { service, "alice", "first", QString("Label"), QString("BBS Password") };
    ASSERT_EQ(store_.add(item), SecretStatus::Ok);
    // An add refuses an account that exists already; replacing it is the job of update.
    EXPECT_EQ(store_.add(item), SecretStatus::Duplicate);
    const QStringList before = itemPaths(service);
    ASSERT_EQ(before.size(), 1);

    ASSERT_EQ(store_.update(
                  { service, "alice" }, { "alice", "second", QString("Label 2"), QString("BBS Password") }),
        SecretStatus::Ok);
    // The same object path before and after shows that the item was changed in place and not
    // deleted and created anew.
    EXPECT_EQ(itemPaths(service), before) << "replaced by a new item";
    // No account is given, so the service name alone has to find the item.
    const SecretLookup found = store_.find({ service, std::nullopt });
    ASSERT_EQ(found.status, SecretStatus::Ok);
    EXPECT_EQ(found.item->account, "alice");
    EXPECT_EQ(found.item->secret, QByteArray("second"));
    EXPECT_EQ(found.item->label, QStringLiteral("Label 2"));
    EXPECT_EQ(found.item->description, QStringLiteral("BBS Password"));
    EXPECT_EQ(lookup(service, "alice").output, QByteArray("second"));

    // Bytes that are not text come back unchanged.
    const QByteArray binary("\x00\xff\x01\x80", 4);
    // The first byte is zero, so a store that treated secrets as C strings would return nothing
    // here.
    ASSERT_EQ(store_.store({ "tavren-test://binary", "login", binary, std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    EXPECT_EQ(store_.find({ "tavren-test://binary", "login" }).item->secret, binary);

    const SecretListing listing = store_.list();
    ASSERT_EQ(listing.status, SecretStatus::Ok);
    // The two are the "contract" and the "binary" item. The count holds only if the keyring had no
    // other items that the store lists when this test began.
    EXPECT_EQ(listing.items.size(), 2);

    // An update does not create the item it fails to find.
    EXPECT_EQ(store_.update({ service, "bob" }, { "bob", "x", std::nullopt, std::nullopt }),
        SecretStatus::NotFound);
    EXPECT_EQ(store_.remove({ service, "alice" }), SecretStatus::Ok);
    // The second removal tells a caller that there was nothing left to remove.
    EXPECT_EQ(store_.remove({ service, "alice" }), SecretStatus::NotFound);
    EXPECT_EQ(store_.find({ service, std::nullopt }).status, SecretStatus::NotFound);
}

TEST_F(CredentialsKeyring, LoginsAreSavedFoundUnderBothSpellingsMovedAndDeleted)
{
    // The random number makes the text unique to this run, and the accented letters show whether
    // the password passes through as UTF-8.
    const QString password = QStringLiteral("s3cr3t-Ünïcode-%1").arg(QRandomGenerator::global()->generate());
    ASSERT_TRUE(KeychainHelper::saveCredential("BBS.Example.com", 2323, true, "alice", password));

    const QString canonical = "tavren-bbs://bbs.example.com:2323?tls=1";
    // Another program gets the plain UTF-8 bytes, with no encoding or terminator added.
    EXPECT_EQ(lookup(canonical, "alice").output, password.toUtf8());
    for (const QString& host : { QStringLiteral("BBS.Example.com"), QStringLiteral("bbs.example.com") })
        EXPECT_EQ(KeychainHelper::loadCredential(host, 2323, true), (Login { "alice", password }))
            << host.toStdString();
    const SecretLookup saved = store_.find({ canonical, QString("alice") });
    // The service name is lower-cased, but the label that the user sees keeps the typed spelling.
    EXPECT_EQ(saved.item->label, QStringLiteral("BBS.Example.com:2323"));
    EXPECT_EQ(saved.item->description, QStringLiteral("BBS Password"));

    // An item under the typed spelling moves to the lower-cased one when it is loaded.
    const QString mixed = "tavren-bbs://Other.Example.net:23";
    ASSERT_EQ(store_.add({ mixed, "bob", password.toUtf8(), std::nullopt, QString("BBS Password") }),
        SecretStatus::Ok);
    EXPECT_EQ(KeychainHelper::loadCredential("Other.Example.net", 23, false), (Login { "bob", password }));
    EXPECT_EQ(lookup("tavren-bbs://other.example.net:23", "bob").output, password.toUtf8());
    // The tool fails when it finds nothing, so a non-zero exit here means that the old item is
    // gone and was not merely copied.
    EXPECT_NE(lookup(mixed, "bob").exitCode, 0);

    // A third spelling, used neither for the save nor for the loads, must reach the same item.
    KeychainHelper::deleteCredential("bbs.EXAMPLE.com", 2323, true, "alice");
    KeychainHelper::deleteCredential("Other.Example.net", 23, false, "bob");
    EXPECT_NE(lookup(canonical, "alice").exitCode, 0);
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 2323, true), std::nullopt);
    EXPECT_EQ(KeychainHelper::loadCredential("other.example.net", 23, false), std::nullopt);

    EXPECT_EQ(filesHolding(home_, password.toUtf8()), QStringList());
    // Searches for the plain ASCII beginning as well, which would still match if a file held the
    // accented part in another encoding.
    EXPECT_EQ(filesHolding(home_, "s3cr3t"), QStringList());
}

TEST_F(CredentialsKeyring, TheGuidelinesAgreementIsReadFromTheKeyring)
{
    EXPECT_FALSE(CommunityGuidelines::isAccepted());
    // A negative answer is not written to the settings, so the keyring is asked again once the
    // agreement is there.
    EXPECT_FALSE(Defaults::standard().contains("communityGuidelinesAccepted"));
    ASSERT_EQ(store_.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    EXPECT_TRUE(CommunityGuidelines::isAccepted());
    // The agreement now stands in the settings too, so it no longer depends on the keyring.
    EXPECT_TRUE(Defaults::standard().boolValue("communityGuidelinesAccepted"));
}

} // namespace
} // namespace tavren
