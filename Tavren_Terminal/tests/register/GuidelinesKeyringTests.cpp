// Runs under tests/peers/with-keyring.sh: the guidelines agreement against a real, unlocked gnome-keyring in
// a private D-Bus session, as another program of the session (secret-tool) sees it.
#include "connections/CommunityGuidelines.h"
#include "platform/Defaults.h"
#include "platform/LibsecretStore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tavren {
namespace {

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
    CommunityGuidelines::accept(defaults, store);

    const QString listing = QString::fromUtf8(
        secretTool({ "search", "--all", "service", "tavren-community-guidelines", "account", "accepted" }));
    EXPECT_EQ(
        listing.count(QRegularExpression(QStringLiteral("^\\[/"), QRegularExpression::MultilineOption)), 1)
        << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("label = Tavren Terminal community guidelines")))
        << listing.toStdString();
    EXPECT_EQ(secretTool({ "lookup", "service", "tavren-community-guidelines", "account", "accepted" }), "1");
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("communityGuidelinesAccepted")));
}

TEST_F(GuidelinesKeyring, AnItemWithoutTheSettingsFlagReadsAsAgreedAndSetsTheFlag)
{
    // An agreement made with settings of another home (another machine sharing the keyring).
    ASSERT_EQ(store.add({ "tavren-community-guidelines", "accepted", "1", std::nullopt, std::nullopt }),
        SecretStatus::Ok);
    EXPECT_FALSE(defaults.contains(QStringLiteral("communityGuidelinesAccepted")));
    EXPECT_TRUE(CommunityGuidelines::isAccepted(defaults, store));
    EXPECT_TRUE(defaults.boolValue(QStringLiteral("communityGuidelinesAccepted")));
}

} // namespace
} // namespace tavren
