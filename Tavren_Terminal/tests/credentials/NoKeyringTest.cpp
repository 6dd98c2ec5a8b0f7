// Runs with DBUS_SESSION_BUS_ADDRESS pointing nowhere: there is no Secret Service to talk to.
#include "PrivateConfigHome.h"

#include "connections/CommunityGuidelines.h"
#include "connections/KeychainHelper.h"
#include "platform/Defaults.h"
#include "platform/LibsecretStore.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>

namespace tavren {
namespace {

const PrivateConfigHome configHome;

TEST(CredentialsWithoutKeyring, SavingFailsAndNothingIsWrittenToAFile)
{
    // Set before the first keyring call of the test, because a session bus connection, once made,
    // is shared within the process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavren-test-bus");
    // Unavailable and not NotFound: the store has to tell a missing service from a missing login.
    EXPECT_EQ(LibsecretStore().find({ "tavren-bbs://bbs.example.com:23", std::nullopt }).status,
        SecretStatus::Unavailable);
    EXPECT_FALSE(KeychainHelper::saveCredential("bbs.example.com", 23, false, "alice", "hunter2-no-keyring"));
    EXPECT_EQ(KeychainHelper::loadCredential("bbs.example.com", 23, false), std::nullopt);
    EXPECT_FALSE(CommunityGuidelines::isAccepted());

    // Searches the whole private folder, because a password could end up in a file other than the
    // settings.
    QDirIterator files(configHome.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        // A file that cannot be read fails the test, since its contents would otherwise go
        // unchecked.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("hunter2")) << file.fileName().toStdString();
    }
    EXPECT_FALSE(Defaults::standard().contains("tavren.credential.tavren-bbs://bbs.example.com:23"));
}

} // namespace
} // namespace tavren
