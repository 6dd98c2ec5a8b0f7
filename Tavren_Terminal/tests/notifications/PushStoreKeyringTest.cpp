// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring and a private
// home.
#include "FakeRelay.h"
#include "NotificationTestSupport.h"

#include "notifications/PushRegistrar.h"
#include "notifications/PushStore.h"
#include "platform/SecretStore.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>

namespace tavren {
namespace {

const QUuid boardID = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E"));
const QString boardText = QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E");

// secret-tool, as another program of the session (the push service) sees the keyring.  It prints the
// attributes of found items on its error output.
QByteArray secretTool(const QStringList& arguments, bool withErrors = false)
{
    QProcess process;
    // The attributes come on the error output and the secrets on the standard one, so a search has
    // to read both as one stream.
    if (withErrors)
        process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("secret-tool"), arguments);
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished(1'000);
        // An empty result means that nothing was found, so a hang returns a text no item holds and
        // cannot pass for a missing item.
        return "<secret-tool did not finish>";
    }
    return process.readAllStandardOutput();
}

// Finds an item by the two attributes that identify it, service and account, and returns its
// secret byte for byte, so tests compare whole values.
QByteArray lookup(const QString& account)
{
    return secretTool({ "lookup", "service", "com.tavren.push", "account", account });
}

// The accounts of the service's items, one entry per item.
QStringList accounts()
{
    // A line "attribute.account = device" yields "device". Multiline mode lets ^ and $ match at
    // every line of the listing.
    static const QRegularExpression account(
        QStringLiteral("^attribute\\.account = (.*)$"), QRegularExpression::MultilineOption);
    QStringList found;
    // Without --all the search stops at the first match, and a second item for the same account
    // would go unnoticed.
    const QString listed
        = QString::fromUtf8(secretTool({ "search", "--all", "service", "com.tavren.push" }, true));
    for (auto match = account.globalMatch(listed); match.hasNext();)
        found << match.next().captured(1);
    found.sort();
    return found;
}

class PushStoreKeyring : public testing::Test {
protected:
    void SetUp() override
    {
        // Never the developer's own keyring.
        if (qEnvironmentVariable("TAVREN_TEST_HOME").isEmpty())
            GTEST_SKIP() << "run through tests/peers/with-keyring.sh";
    }
};

// Writes most accounts twice and then reads them as another program would. A write that added an
// item instead of replacing it would show up as a repeated name in accounts().
TEST_F(PushStoreKeyring, ItemsHoldTheSharedLayoutAndARewriteKeepsOneItemPerAccount)
{
    PushStore::saveDevice({ "d1", "s1", "00ab", "production" });
    PushStore::save({ "h1", "a2V5", boardID, "Retro BBS", std::nullopt });
    PushStore::save({ "h2", "a2V5", boardID, "Retro BBS", QString("alice") });
    PushStore::setSoundName("wing-flap");
    PushStore::setSoundName("none");
    PushStore::setUnread(3, boardID);
    // A count of zero is stored as 0 under the board's id; the entry is not removed.
    PushStore::setUnread(0, boardID);
    PushStore::markSeen(12, boardID);
    // The seen mark only moves forward: 7 after 12 leaves 12.
    PushStore::markSeen(7, boardID);

    EXPECT_EQ(
        accounts(), (QStringList { "board-" + boardText, "device", "seen-" + boardText, "sound", "unread" }));
    // Compared as exact bytes: compact JSON with its keys in alphabetical order, the way
    // QJsonObject writes them.
    EXPECT_EQ(lookup("device"),
        QByteArray(R"({"environment":"production","id":"d1","secret":"s1","token":"00ab"})"));
    // The second save() took the place of the first, so the handle is h2, and the user appears
    // only because that save had one.
    EXPECT_EQ(lookup("board-" + boardText),
        QByteArray(R"({"favorite":"0F8FAD5B-D9CB-469F-A165-70867728950E","handle":"h2","key":"a2V5",)"
                   R"("name":"Retro BBS","user":"alice"})"));
    EXPECT_EQ(lookup("sound"), QByteArray("none"));
    EXPECT_EQ(lookup("unread"), QByteArray(R"({"0F8FAD5B-D9CB-469F-A165-70867728950E":0})"));
    EXPECT_EQ(lookup("seen-" + boardText), QByteArray("12"));
}

TEST_F(PushStoreKeyring, RelayRejectingTheDeviceWipesEveryItemOfTheServiceOnly)
{
    // An item under another service name, stored first so that the wipe has something it must
    // leave alone.
    ASSERT_EQ(SecretStore::preferred().store(
                  { "tavren-test://other", "alice", "pw", QString("other"), std::nullopt }),
        SecretStatus::Ok);
    PushStore::saveDevice({ "d1", "s1", "0000", "production" });
    PushStore::save({ "h1", "a2V5", boardID, "Retro BBS", std::nullopt });
    PushStore::setSoundName("wing-flap");
    PushStore::setUnread(2, boardID);
    PushStore::markSeen(5, boardID);

    FakeRelay relay({ { "PUT /v1/devices/self", QJsonArray { QJsonArray { 401, QJsonValue::Null } } },
        { "POST /v1/devices",
            QJsonArray { QJsonArray { 201, QJsonObject { { "device", "d2" }, { "secret", "s2" } } } } } });
    ASSERT_TRUE(relay.isRunning());
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    defaults.setValue(PushRegistrar::relayURLKey, relay.url().toString());
    PushRegistrar registrar({ &defaults, nullptr, QUrl(), relay.tls() });
    int finished = 0;
    QObject::connect(&registrar, &PushRegistrar::registrationFinished, [&] { ++finished; });
    // The token differs from the stored "0000", so the registrar sends the PUT, receives the 401,
    // wipes the store and registers again with the POST.
    registrar.didRegisterForRemoteNotifications(QByteArray::fromHex("00ab"));
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));

    // Board, sound, unread and seen items are gone, and the single item left is the device from
    // the second answer.
    EXPECT_EQ(accounts(), QStringList { "device" });
    EXPECT_EQ(lookup("device"),
        QByteArray(R"({"environment":"production","id":"d2","secret":"s2","token":"00ab"})"));
    // The foreign item keeps its secret, so the wipe is bound to the push service's own items and
    // does not empty the keyring.
    EXPECT_EQ(
        secretTool({ "lookup", "service", "tavren-test://other", "account", "alice" }), QByteArray("pw"));
}

} // namespace
} // namespace tavren
