// Runs under tests/peers/with-keyring.sh: a private session bus, an unlocked gnome-keyring and a private
// HOME.
#include "connections/ssh/SSHKeyStore.h"
#include "platform/Scheduler.h"
#include "platform/ui/NamedColor.h"
#include "settings/ui/ImportSSHKeySheet.h"
#include "settings/ui/SSHSettingsSection.h"

#include "SSHToolFingerprint.h"
#include "SSHToolRunner.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tavren;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// isHidden() reports an explicit hide, so this works for a section that was never shown, where
// isVisible() would be false throughout. findChildren() also descends into dialogs the section
// owns, and their buttons are left out.
QStringList buttonTitles(const QWidget& widget)
{
    QStringList titles;
    for (const QPushButton* button : widget.findChildren<QPushButton*>()) {
        if (!button->isHidden() && !button->window()->inherits("QDialog"))
            titles << button->text();
    }
    return titles;
}

// The title must match exactly, so "Generate New Key" doesn't find "Generate New Key…". Hidden
// buttons are found too. Without a match the result is null, which callers that click at once
// don't check.
QPushButton* button(const QWidget& widget, const QString& title)
{
    for (QPushButton* each : widget.findChildren<QPushButton*>()) {
        if (each->text() == title)
            return each;
    }
    return nullptr;
}

// The text has to be a label's whole text. As in buttonTitles(), only an explicit hide counts, so
// the section needn't be on screen.
bool showsText(const QWidget& widget, const QString& text)
{
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        if (label->text() == text && !label->isHidden())
            return true;
    }
    return false;
}

const QString hostLine
    = u"ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea"_s;

} // namespace

// Needs a store with neither a key nor a trusted host at the start, as its first checks show.
TEST(SSHSettingsSection, WithoutAKeyGenerateShowsTheKeyAtOnce)
{
    ManualScheduler scheduler;
    SSHSettingsSection section(scheduler);
    EXPECT_FALSE(section.publicKey());
    EXPECT_EQ(buttonTitles(section), (QStringList { u"Generate SSH Key"_s, u"Import Existing Key…"_s }));
    EXPECT_TRUE(showsText(section, QString::fromUtf8(SSHSettingsSection::noHosts)));

    button(section, u"Generate SSH Key"_s)->click();
    // With no key to lose, the click generates at once and asks nothing.
    EXPECT_FALSE(section.confirmation());
    ASSERT_TRUE(section.publicKey());
    // Compared with the store as well, so a key that is only displayed and not saved would fail.
    EXPECT_EQ(section.publicKey(), SSHKeyStore::loginPublicKeyLine());
    EXPECT_TRUE(section.publicKey()->endsWith(u" tavren-terminal"_s));
    auto* line = section.findChild<QPlainTextEdit*>(u"publicKeyLine"_s);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->toPlainText(), *section.publicKey());
    // The expected fingerprint comes from a helper outside the section, so the section isn't
    // checked against its own result.
    EXPECT_EQ(section.findChild<QLabel*>(u"keyDetail"_s)->text(),
        u"ED25519 · "_s + toolFingerprint(*section.publicKey()));
    EXPECT_EQ(buttonTitles(section),
        (QStringList {
            u"Copy Public Key"_s, u"Save Public Key…"_s, u"Generate New Key…"_s, u"Import Another Key…"_s }));
    EXPECT_FALSE(section.keyMessage());
}

TEST(SSHSettingsSection, ANewKeyIsGeneratedOnlyAfterTheConfirmation)
{
    // Storing a key before the section is made brings up the buttons for replacing one.
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    const QString first = *SSHKeyStore::loginPublicKeyLine();
    SSHSettingsSection section;
    EXPECT_EQ(section.publicKey(), first);

    button(section, u"Generate New Key…"_s)->click();
    QMessageBox* box = section.confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), u"Generate a new SSH key?"_s);
    EXPECT_EQ(box->informativeText(),
        u"Servers that have your current public key will stop accepting it until you add the new one."_s);
    box->button(QMessageBox::Cancel)->click();
    // The box may go by deleteLater(), which doesn't run without an event loop; sending those
    // events lets confirmation() turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(section.confirmation());
    EXPECT_EQ(section.publicKey(), first);
    EXPECT_EQ(SSHKeyStore::loginPublicKeyLine(), first);

    button(section, u"Generate New Key…"_s)->click();
    ASSERT_TRUE(section.confirmation());
    // The search starts at the box and not at the section, so the click confirms instead of asking
    // again.
    button(*section.confirmation(), u"Generate New Key"_s)->click();
    ASSERT_TRUE(section.publicKey());
    EXPECT_NE(section.publicKey(), first);
    EXPECT_EQ(section.publicKey(), SSHKeyStore::loginPublicKeyLine());
}

// Each press has a timer of its own and none cancels another, so the first press's ends the state.
// "Generate New Key…" took its red once, when the section was made: switched to dark while open, it kept
// the light palette's red.
TEST(SSHSettingsSection, TheNewKeyButtonsRedFollowsAPaletteChange)
{
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    SSHSettingsSection section;
    section.show();
    const QPushButton* newKey = section.findChild<QPushButton*>(u"generateNewKey"_s);
    ASSERT_TRUE(newKey);
    ASSERT_EQ(newKey->text(), u"Generate New Key…"_s);
    const QPalette before = QApplication::palette();
    QPalette dark = before;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    // The expected red is worked out from the palette passed in, so no colour value is fixed here.
    // `when` names the step in a failure message.
    const auto expectRed = [&](const QPalette& palette, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(newKey->palette().color(QPalette::ButtonText), namedColor(NamedColor::red, palette));
    };
    expectRed(before, "as opened");
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    expectRed(dark, "the application turned dark");
    // Besides testing the way back, this restores a palette that belongs to the whole application
    // and would otherwise stay dark for later tests.
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    expectRed(before, "back to light");
    // No events are processed after this one: setPalette() tells the widget of the change
    // directly, and the button has to follow within that call.
    section.setPalette(dark);
    expectRed(dark, "the section alone turned dark");
}

TEST(SSHSettingsSection, CopyPutsTheWholeLineOnTheClipboardForOneAndAHalfSeconds)
{
    // A fixed private key makes the public line the same on every run. The spaces in the comment
    // below show that the line is copied whole, not cut at its third field.
    auto key = SSHPrivateKey::fromRaw(SSHPrivateKey::Kind::p256, QByteArray(32, '\x07'));
    ASSERT_TRUE(key);
    ASSERT_TRUE(SSHKeyStore::saveImportedKey({ *key, u"me@host with spaces"_s }));
    ManualScheduler scheduler;
    SSHSettingsSection section(scheduler);
    const QString line = key->publicKeyText() + u" me@host with spaces"_s;
    ASSERT_EQ(section.publicKey(), line);

    button(section, u"Copy Public Key"_s)->click();
    EXPECT_EQ(QApplication::clipboard()->text(), line);
    EXPECT_TRUE(section.isCopied());
    EXPECT_TRUE(button(section, u"Copied"_s));
    // The presses come at 0 and 1000 ms. At 1499 ms the button still says Copied, and at 1500 ms
    // the first press's time is up, although the second was only 500 ms ago. The last advance
    // reaches 2500 ms, where the second press's time ends and must change nothing.
    scheduler.advance(1000ms);
    button(section, u"Copied"_s)->click();
    scheduler.advance(499ms);
    EXPECT_TRUE(section.isCopied());
    scheduler.advance(1ms);
    EXPECT_FALSE(section.isCopied());
    EXPECT_TRUE(button(section, u"Copy Public Key"_s));
    scheduler.advance(1000ms);
    EXPECT_FALSE(section.isCopied());
    EXPECT_EQ(section.findChild<QLabel*>(u"keyDetail"_s)->text(), u"ECDSA · "_s + toolFingerprint(line));
}

TEST(SSHSettingsSection, SavedPublicKeyIsTheLineAndALineFeedReadableByAll)
{
    ASSERT_TRUE(SSHKeyStore::generateLoginKey());
    SSHSettingsSection section;
    QTemporaryDir dir;
    // Quotes, spaces and a dollar sign must reach the file system as they are; anything that
    // treated the path as shell text would write elsewhere or fail.
    const QString path = dir.filePath(u"it's a \"key\" $HOME.pub"_s);
    section.savePublicKey(path);
    EXPECT_FALSE(section.keyMessage());
    EXPECT_EQ(readFileBytes(path), section.publicKey()->toUtf8() + '\n');
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    // The mask drops the file type and keeps the permission bits: the owner may write, everyone
    // may read.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    // ssh-keygen has to accept the saved file as a public key too.
    const ToolResult listed = runTool(u"ssh-keygen"_s, { u"-lf"_s, path });
    EXPECT_TRUE(listed.ok());

    // The folder doesn't exist, so the file can't be created and the section has to say so.
    section.savePublicKey(dir.filePath(u"missing/folder/key.pub"_s));
    ASSERT_TRUE(section.keyMessage());
    EXPECT_TRUE(section.keyMessage()->contains(u"couldn't be saved"_s));
}

TEST(SSHSettingsSection, TrustedHostsAreRowsInTheirOrderAndForgetRemovesOne)
{
    // Port 2222 is trusted first yet expected second, so the rows can't simply follow the order of
    // trusting.
    SSHKeyStore::trustHostKey(hostLine, u"bbs.example"_s, 2222);
    SSHKeyStore::trustHostKey(hostLine, u"bbs.example"_s, 22);
    SSHSettingsSection section;
    ASSERT_EQ(section.hosts().size(), 2);
    EXPECT_EQ(section.hosts()[0].hostPort, u"bbs.example:22"_s);
    EXPECT_EQ(section.hosts()[1].hostPort, u"bbs.example:2222"_s);
    EXPECT_EQ(section.hosts()[0].fingerprint, toolFingerprint(hostLine));
    EXPECT_FALSE(showsText(section, QString::fromUtf8(SSHSettingsSection::noHosts)));
    EXPECT_TRUE(showsText(section, u"bbs.example:2222"_s));

    // Each row's button is named after its host and port, which tells apart two rows with the same
    // title.
    section.findChild<QPushButton*>(u"forget:bbs.example:22"_s)->click();
    ASSERT_EQ(section.hosts().size(), 1);
    EXPECT_EQ(section.hosts()[0].hostPort, u"bbs.example:2222"_s);
    section.forget(u"bbs.example:2222"_s);
    // Rows removed by deleteLater() would still be found among the children, so they are deleted
    // before the labels are searched.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(section.hosts().isEmpty());
    EXPECT_TRUE(SSHKeyStore::trustedHosts().isEmpty());
    EXPECT_TRUE(showsText(section, QString::fromUtf8(SSHSettingsSection::noHosts)));
}

TEST(SSHSettingsSection, TheImportSheetReplacesExactlyWhenAKeyIsShown)
{
    SSHSettingsSection section;
    // This title exists only while no key is stored, so the test needs to start without one;
    // otherwise button() returns null.
    button(section, u"Import Existing Key…"_s)->click();
    ASSERT_TRUE(section.importSheet());
    EXPECT_FALSE(section.importSheet()->isReplacingWarningShown());
    section.importSheet()->reject();
    // The first sheet has to be gone before the second is asked for, or importSheet() could still
    // give the old one, made without the warning.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(section.importSheet());

    section.generateKey();
    button(section, u"Import Another Key…"_s)->click();
    ASSERT_TRUE(section.importSheet());
    EXPECT_TRUE(section.importSheet()->isReplacingWarningShown());
}
