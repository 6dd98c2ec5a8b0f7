// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring and a private
// home. The window writes the settings; the chat notifier, watching the same settings, keeps the push
// service's sound in the keyring, where secret-tool reads it as the push service would.
#include "SettingsTestSupport.h"

#include "EndsWithTest.h"

#include "notifications/ChatNotifier.h"
#include "settings/ui/AppSettingsView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QProcess>

#include <gtest/gtest.h>

namespace tavren {
namespace {

QByteArray storedPushSound()
{
    QProcess process;
    endsWithTest(process);
    process.start("secret-tool", { "lookup", "service", "com.tavren.push", "account", "sound" });
    if (!process.waitForFinished(30'000))
        return "<secret-tool did not finish>";
    return process.readAllStandardOutput();
}

TEST(SettingsKeyring, PlaySoundOffStoresNoneAndOnAgainTheChosenName)
{
    SettingsFixture fixture;
    RecordingSoundPlayer sounds;
    ChatNotifier::Services services;
    services.defaults = &fixture.defaults();
    ChatNotifier notifier(std::move(services));
    notifier.start();
    ASSERT_EQ(storedPushSound(), "wing-flap");

    AppSettingsView::Parts parts;
    parts.defaults = &fixture.defaults();
    parts.trust = &fixture.trust();
    parts.sounds = &sounds;
    AppSettingsView view(std::move(parts));
    view.show();
    auto* playSound = view.findChild<QCheckBox*>("playSound");
    auto* picker = view.findChild<QComboBox*>("soundPicker");
    ASSERT_TRUE(playSound && picker);

    playSound->click();
    EXPECT_EQ(storedPushSound(), "none");
    playSound->click();
    EXPECT_EQ(storedPushSound(), "wing-flap");

    emit picker->activated(1);
    EXPECT_EQ(storedPushSound(), "glass-tap");
    playSound->click();
    EXPECT_EQ(storedPushSound(), "none");
    playSound->click();
    EXPECT_EQ(storedPushSound(), "glass-tap");
    emit picker->activated(2);
    EXPECT_EQ(storedPushSound(), "default");
}

} // namespace
} // namespace tavren
