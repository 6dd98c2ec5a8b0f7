// tavren-mail-sheets-gallery SHEET [ARCHIVE]
//
// The mail window of a made-up board with one of its sheets up, for a person to look at (e.g. through
// shared/tools/screenshot).  SHEET is one of:
//   account-below  "Mail Account" of an account with internet mail, below its quota, forwarding on
//   account-full   the same at its quota, without internet mail
//   search         "Advanced Search" with a few fields filled
//   scanning       the import picker while the pre-scan runs (it reads a pipe that never ends)
//   folders        the picker with the folders of ARCHIVE, an mbox file
//   importing      an import of ARCHIVE running, its progress under the sidebar

#include "ScriptedTransport.h"

#include "mail/MailSession.h"
#include "mail/ui/AdvancedSearchSheet.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/MailWindowSheets.h"
#include "platform/Defaults.h"
#include "transfers/FileChooser.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <fcntl.h>
#include <iostream>
#include <thread>
#include <unistd.h>

using namespace tavren;

namespace {

class GalleryChooser final : public FileChooser {
public:
    void chooseFile(const QString&, std::function<void(std::optional<QString>)> done) override { done(path); }
    void chooseFileOrFolder(
        const QString&, const QString&, std::function<void(std::optional<QString>)> done) override
    {
        done(path);
    }
    std::optional<QString> path;
};

void galleryEvent(test::ScriptedTransport& transport, const QJsonObject& event)
{
    transport.deliver(test::ScriptedTransport::jsonFrame(event));
}

void fillBoard(test::ScriptedTransport& transport)
{
    galleryEvent(transport, { { "type", "unreadCount" }, { "count", 2 } });
    galleryEvent(transport,
        { { "type", "folderList" },
            { "folders",
                QJsonArray { QJsonObject { { "name", "Work" }, { "count", 3 } },
                    QJsonObject { { "name", "Receipts" }, { "count", 12 } } } } });
    QJsonArray emails;
    for (int n = 0; n < 6; ++n)
        emails.append(QJsonObject { { "id", 100 + n }, { "fromUsername", n % 2 ? "bob" : "carol" },
            { "toUsername", "alice" }, { "subject", "Message " + QString::number(n) },
            { "date", "2026-12-1" + QString::number(n) + "T10:00:00Z" }, { "isUnread", n < 2 } });
    galleryEvent(transport,
        { { "type", "emailList" }, { "folder", "inbox" }, { "emails", emails }, { "totalCount", 6 } });
}

// A pipe the pre-scan reads 30000 messages from and then waits on for ever.
QString endlessArchive(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("endless.mbox");
    mkfifo(path.toLocal8Bit().constData(), 0600);
    std::thread([path] {
        const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY);
        for (int n = 0; n < 30000; ++n) {
            const std::string message = "From a@b Mon Jan  1 00:00:00 2024\nFrom: a@b\nSubject: "
                + std::to_string(n) + "\nX-Gmail-Labels: Inbox\n\nBody\n\n";
            if (::write(fd, message.data(), message.size()) < 0)
                return;
        }
        for (;;)
            ::pause(); // keeps the pipe open: the scan never ends
    }).detach();
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QString sheet = arguments.value(1);
    const QString archive = arguments.value(2);
    QTemporaryDir dir;
    Defaults defaults(dir.filePath("settings.conf"));
    MailSession::registerMailDefaults(defaults);

    auto owned = std::make_unique<test::ScriptedTransport>();
    test::ScriptedTransport& transport = *owned;
    MailSession::Services services;
    services.transport = std::move(owned);
    services.defaults = &defaults;
    Favorite favorite;
    favorite.id = QUuid::createUuid();
    favorite.name = "Tavren";
    favorite.host = "bbs.example";
    favorite.port = 2323;
    favorite.isTavren = true;
    MailSession session(favorite, "alice", "secret", std::move(services));
    session.connect();
    transport.comeUp();
    transport.deliver(QByteArray("Welcome\r\nTVP\x01", 13));
    fillBoard(transport);

    GalleryChooser chooser;
    ClientEmailViewServices viewServices;
    viewServices.defaults = &defaults;
    viewServices.openCompose = [](MailSession&, const ComposeEmailState&) {};
    viewServices.chooseArchive = &chooser;
    ClientEmailView view(session, ClientEmailView::Pane::split, viewServices);
    view.resize(1180, 720);
    view.show();
    MailWindowSheets& sheets = view.sheets();

    if (sheet == "account-below" || sheet == "account-full") {
        const bool full = sheet == "account-full";
        sheets.showAccount();
        galleryEvent(transport,
            { { "type", "emailSettings" }, { "emailAddress", full ? "" : "alice@bbs.example" },
                { "forwardTo", full ? "" : "alice@elsewhere.example" }, { "forwardOnly", false },
                { "mailDomain", "bbs.example" } });
        galleryEvent(transport,
            { { "type", "mailUsage" }, { "messages", full ? 2048 : 312 },
                { "bytes", full ? 52428800 : 18350080 }, { "limit", 52428800 } });
    } else if (sheet == "search") {
        sheets.showAdvancedSearch();
        if (AdvancedSearchSheet* search = sheets.advancedSearchSheet()) {
            search->keywordsField()->setText("quarterly report");
            search->fromField()->setText("sales team");
            search->attachmentToggle()->setChecked(true);
            search->afterToggle()->setChecked(true);
        }
    } else if (sheet == "scanning") {
        chooser.path = endlessArchive(dir);
        sheets.importMbox();
    } else if (sheet == "folders" || sheet == "importing") {
        chooser.path = archive;
        sheets.importMbox();
        if (sheet == "importing") {
            QObject::connect(&session, &MailSession::isScanningChanged, &view, [&] {
                if (session.isScanning())
                    return;
                sheets.startImport();
                QTimer::singleShot(500, &view, [&] {
                    galleryEvent(
                        transport, { { "type", "importResult" }, { "count", 50 }, { "folder", "Inbox" } });
                });
            });
        }
    } else {
        std::cerr << "usage: tavren-mail-sheets-gallery "
                     "account-below|account-full|search|scanning|folders|importing "
                     "[ARCHIVE]\n";
        return 2;
    }
    return app.exec();
}
