// Runs with DBUS_SESSION_BUS_ADDRESS pointing nowhere: the guidelines agreement without any keyring.
#include "PrivateConfigHome.h"

#include "TavrenANSI/Log.h"
#include "connections/CommunityGuidelines.h"
#include "platform/Defaults.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tavren {
namespace {

const PrivateConfigHome configHome;

// Where a desktop's session bus has an unlocked keyring, the agreement would land there and the test below
// would fail for a reason of the machine's: the bus given by the test's environment must have arrived.
TEST(GuidelinesWithoutKeyring, TheSessionBusIsOneThatIsNotThere)
{
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/tavren-test-bus");
}

TEST(GuidelinesWithoutKeyring, AgreeHoldsOnThisDeviceAndTheStatusIsLogged)
{
    const QString logPath = configHome.dir.filePath(QStringLiteral("client.log"));
    Log::setLogFilePath(logPath.toStdString());
    Log::setDebugLogging(true);
    EXPECT_FALSE(CommunityGuidelines::isAccepted());
    CommunityGuidelines::accept();
    EXPECT_TRUE(CommunityGuidelines::isAccepted());
    EXPECT_TRUE(Defaults::standard().boolValue(QStringLiteral("communityGuidelinesAccepted")));
    Log::setDebugLogging(false);
    Log::setLogFilePath(std::nullopt);

    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        log.readAll().contains("[Guidelines] Keychain save failed: -34018; kept on this device only"));
}

} // namespace
} // namespace tavren
