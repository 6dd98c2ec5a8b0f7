// tavren-ssh-settings-gallery STATE: the SSH key settings in one state, to be looked at (nokey, key, import:
// the import sheet over the section with an encrypted key pasted).  Run it under tests/peers/with-keyring.sh.
#include "PrivateKeyring.h"
#include "connections/ssh/SSHKeyStore.h"
#include "settings/ui/ImportSSHKeySheet.h"
#include "settings/ui/SSHSettingsSection.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

using namespace tavren;

// Without an argument the state is "key". A word that is none of the three known states shows the
// key as well.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("key");
    if (state != "nokey") {
        // The lines below store a key and trusted hosts, so the keyring is checked before anything
        // is written. Failing that, the program ends with status 2 and shows no window.
        if (!test::requirePrivateKeyring("tavren-ssh-settings-gallery"))
            return 2;
        SSHKeyStore::generateLoginKey();
        const QString host
            = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea";
        SSHKeyStore::trustHostKey(host, "bbs.example.org", 22);
        // The same host on two ports makes two entries.
        SSHKeyStore::trustHostKey(host, "bbs.example.org", 2222);
    }
    QWidget window;
    window.setWindowTitle("Settings");
    window.resize(520, 560);
    auto* section = new SSHSettingsSection(Scheduler::system(), &window);
    section->resize(520, 560);
    window.show();
    // Declared outside the block so that the folder still exists when the timer fires inside
    // app.exec().
    QTemporaryDir keys;
    if (state == "import") {
        const QString path = keys.filePath("id_ed25519");
        QProcess::execute(
            "ssh-keygen", { "-t", "ed25519", "-N", "secret", "-Z", "aes256-ctr", "-q", "-f", path });
        // The delay lets the window appear before the sheet opens over it. With the section as
        // context, the call is dropped if the section is gone by then.
        QTimer::singleShot(300, section, [section, path] {
            section->presentImport();
            section->importSheet()->loadChosenFile(path);
            section->importSheet()->setPassphrase("secret");
        });
    }
    return app.exec();
}
