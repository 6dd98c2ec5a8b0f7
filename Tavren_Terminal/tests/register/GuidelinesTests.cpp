// The guidelines agreement over settings of its own and an in-memory keyring: where an agreement is found,
// what agreeing writes, and what a failing keyring leaves.

#include "connections/CommunityGuidelines.h"

#include "TavrenANSI/Log.h"
#include "platform/Defaults.h"
#include "platform/InMemorySecretStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::Literals::StringLiterals;

namespace {

// Logging is on for each test and goes to a file in the test's own directory, so a test can check
// both that a line was written and that none was.
class GuidelinesTest : public testing::Test {
protected:
    void SetUp() override
    {
        Log::setLogFilePath(dir.filePath(u"client.log"_s).toStdString());
        Log::setDebugLogging(true);
    }
    void TearDown() override
    {
        // The log lets go of its file here because the directory is a member and is removed after
        // TearDown().
        Log::setDebugLogging(false);
        Log::setLogFilePath(std::nullopt);
    }

    QByteArray log() const
    {
        QFile file(dir.filePath(u"client.log"_s));
        // A file that cannot be opened, for instance because nothing was ever logged, reads as an
        // empty log.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static SecretItem agreement(std::optional<QString> label = std::nullopt)
    {
        return { u"tavren-community-guidelines"_s, u"accepted"_s, "1", std::move(label), std::nullopt };
    }

    QTemporaryDir dir;
    Defaults defaults { dir.filePath(u"settings.conf"_s) };
    InMemorySecretStore store;
};

TEST_F(GuidelinesTest, AnAgreementIsFoundInTheSettingsOrTheKeyringAndALockedKeyringIsNotAsked)
{
    // `failure` is what each keyring call returns, with nullopt for a working keyring. `accepted`
    // is expected twice, as the answer and as the flag in the settings afterwards.
    struct Case {
        const char* name;
        bool inSettings;
        bool inKeyring;
        bool locked;
        std::optional<SecretStatus> failure;
        bool accepted;
    };
    // The third case shows that the settings come first: with the flag set, a broken keyring does
    // not matter. In the last three the item is there but cannot be read, and that counts as no
    // agreement.
    const Case cases[] = {
        { "neither", false, false, false, std::nullopt, false },
        { "settings", true, false, false, std::nullopt, true },
        { "settings, keyring broken", true, false, false, SecretStatus::Failed, true },
        { "keyring", false, true, false, std::nullopt, true },
        { "keyring locked", false, true, true, std::nullopt, false },
        { "keyring unavailable", false, true, false, SecretStatus::Unavailable, false },
        { "keyring failing", false, true, false, SecretStatus::Failed, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store.clear();
        // The failure of the case before is lifted first, since it would also refuse the item
        // added below.
        store.failAll(std::nullopt);
        defaults.remove(u"communityGuidelinesAccepted"_s);
        if (c.inSettings)
            defaults.setValue(u"communityGuidelinesAccepted"_s, true);
        if (c.inKeyring)
            store.add(agreement());
        // The lock and the failure come after the item is stored, so each case has an agreement
        // that exists but is out of reach.
        store.setLocked(c.locked);
        store.failAll(c.failure);

        EXPECT_EQ(CommunityGuidelines::isAccepted(defaults, store), c.accepted);
        // An agreement found in the keyring becomes local at its first reading.
        EXPECT_EQ(defaults.boolValue(u"communityGuidelinesAccepted"_s), c.accepted);
    }
}

TEST_F(GuidelinesTest, AgreeingTwiceLeavesOneItemAndLogsNothing)
{
    CommunityGuidelines::accept(defaults, store);
    // The second call meets the item left by the first. One item must remain, and the existing
    // item must not be reported as a failed save.
    CommunityGuidelines::accept(defaults, store);
    EXPECT_TRUE(defaults.boolValue(u"communityGuidelinesAccepted"_s));
    const QList<SecretItem> items = store.items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].service, u"tavren-community-guidelines"_s);
    EXPECT_EQ(items[0].account, u"accepted"_s);
    EXPECT_EQ(items[0].secret, "1");
    EXPECT_EQ(items[0].label, u"Tavren Terminal community guidelines"_s);
    EXPECT_FALSE(log().contains("[Guidelines]"));
}

TEST_F(GuidelinesTest, AKeyringThatRefusesTheItemLeavesTheAgreementInTheSettingsAndLogsTheStatus)
{
    // The refusal is for writing only. accept() still sets the flag, and the empty store checked
    // below shows that the agreement can only have come from the settings.
    store.failWrites(SecretStatus::Unavailable);
    CommunityGuidelines::accept(defaults, store);
    EXPECT_TRUE(CommunityGuidelines::isAccepted(defaults, store));
    EXPECT_TRUE(store.items().isEmpty());
    // Unavailable appears in the log as the number -34018, so the line tells which status the
    // keyring gave.
    EXPECT_TRUE(log().contains("[Guidelines] Keychain save failed: -34018; kept on this device only"))
        << log().toStdString();
}

} // namespace
