// Runs with DBUS_SESSION_BUS_ADDRESS pointing nowhere: no keyring takes the key.
#include "connections/ssh/SSHKeyStore.h"
#include "settings/ui/ImportSSHKeySheet.h"
#include "settings/ui/SSHSettingsSection.h"

#include "SSHToolRunner.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace tavren;
using namespace Qt::StringLiterals;

// Where a desktop's session bus has an unlocked keyring, the tests below would pass for the wrong reason or
// store a key in it: the bus given by the test's environment must have arrived.
TEST(SSHSettingsWithoutKeyring, TheSessionBusIsOneThatIsNotThere)
{
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/tavren-test-bus");
}

TEST(SSHSettingsWithoutKeyring, AGenerationThatIsNotStoredSaysSo)
{
    SSHSettingsSection section;
    section.generateKey();
    EXPECT_FALSE(section.publicKey());
    EXPECT_EQ(section.keyMessage(), u"The key couldn't be saved to the keyring."_s);
    auto* message = section.findChild<QLabel*>(u"keyMessage"_s);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->isHidden());
    EXPECT_EQ(message->text(), *section.keyMessage());
}

TEST(SSHSettingsWithoutKeyring, AnImportThatIsNotStoredKeepsTheSheetOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"id_ed25519"_s);
    ASSERT_TRUE(
        runTool(u"ssh-keygen"_s, { u"-t"_s, u"ed25519"_s, u"-N"_s, {}, u"-q"_s, u"-f"_s, path }).ok());
    int imports = 0;
    ImportSSHKeySheet sheet(false, [&imports] { ++imports; });
    sheet.open();
    sheet.loadChosenFile(path);
    sheet.startImport();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet.error(), u"The key couldn't be saved to the keyring."_s);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(imports, 0);
    EXPECT_TRUE(sheet.canImport());
}
