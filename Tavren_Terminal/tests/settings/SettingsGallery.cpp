// tavren-settings-gallery STATE: the settings window in one state, to be looked at, over settings of its own
// in a temporary folder (defaults; off: notifications off; ssh: a login key and two trusted hosts, scrolled
// to them; certificates: three pinned boards, scrolled to them; "--dark" after it: in a dark palette).  Run
// it under tests/peers/with-keyring.sh.
#include "DarkPalette.h"
#include "PrivateKeyring.h"
#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/UserAvatar.h"
#include "connections/CertificateTrust.h"
#include "connections/ssh/SSHKeyStore.h"
#include "platform/Defaults.h"
#include "platform/SharedSuite.h"
#include "settings/ui/AppSettingsView.h"
#include "settings/ui/BoardCertificatesSection.h"
#include "settings/ui/SSHSettingsSection.h"
#include "shell/ui/TavrenClientApp.h"

#include <QApplication>
#include <QPalette>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

using namespace tavren;

namespace {

void pinThreeBoards(SharedSuite& suite)
{
    CertificateTrust::BoardMap boards;
    CertificateTrust::Board trusted;
    trusted.publiclyTrusted = true;
    boards.insert("bbs.example.org", trusted);
    CertificateTrust::Board selfSigned;
    selfSigned.pins.insert("retro.example.net:992",
        "3f:0a:9c:51:d2:77:e4:18:b6:0c:f1:2e:9d:43:a8:65:7b:c0:11:5e:f4:89:2a:d6:30:7f:e2:4b:91:c8:06:5d");
    selfSigned.pins.insert("retro.example.net:8443",
        "a1:b2:c3:d4:e5:f6:07:18:29:3a:4b:5c:6d:7e:8f:90:a1:b2:c3:d4:e5:f6:07:18:29:3a:4b:5c:6d:7e:8f:90");
    boards.insert("retro.example.net", selfSigned);
    CertificateTrust::Board refused;
    refused.requireTrusted = true;
    refused.pins.insert("strict.example.com:992",
        "00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff:00:11:22:33:44:55:66:77:88:99:aa:bb:cc:dd:ee:ff");
    boards.insert("strict.example.com", refused);
    suite.setValue("boardCertificates", CertificateTrust::encodeBoards(boards));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--dark")))
        app.setPalette(tavren::test::darkPalette());
    const QString state = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("defaults");
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("tavren-terminal.conf"));
    TavrenClientApp::registerDefaults(defaults);
    SharedSuite suite(dir.filePath("group.com.tavren.terminal.conf"));
    if (state == "off")
        defaults.setValue("notificationsEnabled", false);
    if (state == "ssh") {
        if (!test::requirePrivateKeyring("tavren-settings-gallery"))
            return 2;
        SSHKeyStore::generateLoginKey();
        const QString host
            = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINdamAGCsQq31Uv+08lkBzoO4XLz2qYjJa8CGmj3B1Ea";
        SSHKeyStore::trustHostKey(host, "bbs.example.org", 22);
        SSHKeyStore::trustHostKey(host, "bbs.example.org", 2222);
    }
    if (state == "certificates")
        pinThreeBoards(suite);
    CertificateTrust trust(suite);

    AppSettingsView::Parts parts;
    parts.defaults = &defaults;
    parts.trust = &trust;
    parts.makePicture = [](const AppSettings::PictureRow& row, QWidget* parent) {
        return new UserAvatar(row.avatarName, row.avatarSize, false, row.avatar, parent);
    };
    parts.makePicker
        = [](Defaults& stored, QWidget* parent) { return new AvatarPickerView(QString(), stored, parent); };
    AppSettingsView view(std::move(parts));
    view.setWindowTitle("Settings");
    view.resize(AppSettingsView::windowWidth, AppSettingsView::windowHeight);
    view.show();
    QTimer::singleShot(200, &view, [&view, state] {
        QWidget* target = nullptr;
        if (state == "ssh")
            target = view.findChild<SSHSettingsSection*>();
        else if (state == "certificates")
            target = view.certificates();
        auto* scroll = view.findChild<QScrollArea*>();
        if (target && scroll)
            scroll->verticalScrollBar()->setValue(target->mapTo(scroll->widget(), QPoint(0, 0)).y() - 8);
    });
    return app.exec();
}
