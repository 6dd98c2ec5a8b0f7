// The sheets against the scripted mail board (tests/peers/fakeboard/mail_board.py) over the real Telnet
// client: an account at its quota and what saving tells the board, and an archive that Python's mailbox
// module wrote imported through the board's exchange, to the end and to the board's stop.

#include "BoardMailSession.h"
#include "MailBoardProcess.h"
#include "MailSheetsFixture.h"

#include "boardsession/TelnetBoardTransport.h"
#include "connections/CertificateTrust.h"
#include "mail/MailUsageText.h"
#include "mail/ui/EmailSettingsSheet.h"
#include "mail/ui/ImportFolderPickerSheet.h"
#include "mail/ui/MailSidebarView.h"
#include "platform/ui/NamedColor.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

using namespace tavren;
using namespace tavren::test;

namespace {

// A mail window over a session on the scripted board.
class SheetsOnBoard {
public:
    // Starts the board, then the session and view, and waits until mail is connected. When the
    // board does not start, session and view stay null, so a test must assert started before it
    // touches either.
    explicit SheetsOnBoard(const QStringList& boardArguments)
    {
        started = board.start(boardArguments);
        if (!started)
            return;
        session = boardMailSession(board.port(), { trust, defaults, clientClock, sessionClock });
        ClientEmailViewServices viewServices;
        viewServices.scheduler = &viewClock;
        viewServices.defaults = &defaults;
        viewServices.openCompose = [](MailSession&, const ComposeEmailState&) {};
        viewServices.chooseArchive = &chooser;
        view = std::make_unique<ClientEmailView>(*session, ClientEmailView::Pane::split, viewServices);
        view->resize(1000, 600);
        view->show();
        session->connect();
        // From here on started means more than a running board: it turns false again if mail does
        // not connect in time.
        started = waitUntil([&] { return session->isMailConnected(); });
    }
    ~SheetsOnBoard()
    {
        // The view is built over *session, so it has to go before the session disconnects and is
        // destroyed. Session is null when the board never started.
        view.reset();
        if (session)
            session->disconnect();
    }

    // Filters all frames the board has recorded so far, in their recorded order. The board is
    // another process, so a frame just sent may not be in the list yet; wait for it first.
    QList<QJsonObject> framesOf(const QString& type) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& frame : board.frames())
            if (frame.value("type") == type)
                out.append(frame);
        return out;
    }
    int binaryPackets() const
    {
        int count = 0;
        // contains() yields a bool, so each record with a "binary" entry adds one and the others
        // add zero.
        for (const QJsonObject& record : board.records())
            count += record.contains("binary");
        return count;
    }

    // Members are destroyed in reverse order: view and session go before the board, clocks, trust
    // and settings they were made with, and the directory holding the settings file goes last.
    // Keep new members in that order.
    QTemporaryDir dir;
    Defaults defaults { dir.filePath("settings.conf") };
    CertificateTrust trust { defaults };
    ManualScheduler sessionClock;
    ManualScheduler clientClock;
    ManualScheduler viewClock;
    MailBoardProcess board;
    ScriptedArchiveChooser chooser;
    std::unique_ptr<MailSession> session;
    std::unique_ptr<ClientEmailView> view;
    bool started = false;
};

} // namespace

TEST(MailSheetsPeer, AnAccountAtItsQuotaAndWhatSavingTellsTheBoard)
{
    // Usage equals the limit exactly, the smallest usage that counts as full. Forwarding without a
    // kept copy is the state the toggle must show as off.
    SheetsOnBoard on({ "--forward-to", "fwd@example.org", "--forward-only", "--usage-messages", "40",
        "--usage-bytes", "1048576", "--usage-limit", "1048576" });
    ASSERT_TRUE(on.started);
    on.view->sheets().showAccount();
    EmailSettingsSheet* sheet = on.view->sheets().emailSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    // Settings and usage are awaited separately: the address and forwarding fields need the first,
    // the message count and the bar the second.
    ASSERT_TRUE(waitUntil([&] { return sheet->isLoaded() && on.session->mailUsage().has_value(); }));
    EXPECT_EQ(sheet->addressLabel()->text(), "alice@board.example");
    EXPECT_EQ(sheet->forwardField()->text(), "fwd@example.org");
    EXPECT_FALSE(sheet->keepCopyToggle()->isChecked());
    EXPECT_EQ(sheet->messagesLabel()->text(), "40");
    EXPECT_EQ(sheet->usingLabel()->text(),
        MailUsageText::byteCount(1048576) + " of " + MailUsageText::byteCount(1048576));
    EXPECT_EQ(sheet->usageBar()->value(), sheet->usageBar()->maximum());
    EXPECT_EQ(sheet->usageBar()->palette().color(QPalette::Highlight),
        namedColor(NamedColor::red, sheet->usageBar()->palette()));
    EXPECT_TRUE(sheet->storageFooter()->isVisibleTo(sheet));

    // The toggle is the inverse of the board's forwardOnly flag: it starts unchecked for
    // --forward-only, and one click to checked must be saved as forwardOnly false.
    sheet->keepCopyToggle()->click();
    sheet->saveButton()->click();
    // The frame is recorded in the board's process, so it is not there right after the click.
    ASSERT_TRUE(waitUntil([&] { return !on.framesOf("setEmailSettings").isEmpty(); }));
    const QJsonObject saved = on.framesOf("setEmailSettings").first();
    EXPECT_EQ(saved.value("forwardTo"), "fwd@example.org");
    EXPECT_EQ(saved.value("forwardOnly"), false);
}

TEST(MailSheetsPeer, ABelowQuotaAccountWithoutInternetMail)
{
    // No limit is passed, so the bar's value of 500 relies on the board's default limit as well as
    // on these 524288 bytes. The empty address stands for an account without internet mail.
    SheetsOnBoard on({ "--email-address", "", "--usage-bytes", "524288" });
    ASSERT_TRUE(on.started);
    on.view->sheets().showAccount();
    EmailSettingsSheet* sheet = on.view->sheets().emailSettingsSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return on.session->mailUsage().has_value(); }));
    EXPECT_TRUE(sheet->noAddressLabel()->isVisibleTo(sheet));
    // With no address there is nothing to copy, so the button has to be hidden along with the
    // address.
    EXPECT_FALSE(sheet->copyButton()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->usageBar()->value(), 500);
    EXPECT_EQ(sheet->usageBar()->palette().color(QPalette::Highlight),
        namedColor(NamedColor::accent, sheet->usageBar()->palette()));
    EXPECT_FALSE(sheet->storageFooter()->isVisibleTo(sheet));
}

TEST(MailSheetsPeer, AnArchiveIsImportedThroughTheBoardsExchange)
{
    SheetsOnBoard on({});
    ASSERT_TRUE(on.started);
    const QString folder = on.dir.filePath("Exported Mail");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeMboxArchive(folder + "/mbox", exampleArchiveFolders));
    // The answer must be set before the action is triggered, because the import asks the chooser
    // for its path. Here it is a folder, and the mbox file inside it is what gets scanned.
    on.chooser.answer = folder;
    on.view->sheets().importAction()->trigger();
    ImportFolderPickerSheet* picker = on.view->sheets().importPicker();
    ASSERT_NE(picker, nullptr);
    // The picker is up while the scan still runs; the count of selected messages is only final
    // when the scan has ended.
    ASSERT_TRUE(waitUntil([&] { return !on.session->isScanning(); }));
    EXPECT_EQ(picker->selectedLabel()->text(), "160 messages selected");
    picker->importButton()->click();
    // While an import runs its cancel action is shown; the plain import action has to be back once
    // the import is over.
    EXPECT_TRUE(on.view->sheets().cancelImportAction()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !on.session->isImporting(); }, std::chrono::seconds(60)));
    EXPECT_EQ(on.framesOf("importBegin").size(), 1);
    EXPECT_EQ(on.framesOf("importRaw").size(), 4); // 50, 50, 50 and 10
    // Each message travels as one binary packet, whatever batch it belongs to: 50 + 50 + 50 + 10 =
    // 160.
    EXPECT_EQ(on.binaryPackets(), 160);
    EXPECT_EQ(on.framesOf("importFinalize").size(), 1);
    EXPECT_TRUE(on.view->sheets().importAction()->isVisible());
    EXPECT_FALSE(on.view->sheets().importProgress()->isVisibleTo(on.view.get()));
    EXPECT_EQ(on.view->sheets().importStoppedAlert(), nullptr);
}

TEST(MailSheetsPeer, TheBoardsStopShowsInImportStopped)
{
    SheetsOnBoard on({ "--import-result", "error" });
    ASSERT_TRUE(on.started);
    const QString archive = on.dir.filePath("archive.mbox");
    // In batches of 50 these 120 messages would need three importRaw frames (50, 50 and 20), so
    // the two counted below show that the last batch was held back.
    ASSERT_TRUE(writeMboxArchive(archive, { "Inbox=120" }));
    on.chooser.answer = archive;
    on.view->sheets().importAction()->trigger();
    ImportFolderPickerSheet* picker = on.view->sheets().importPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !on.session->isScanning(); }));
    picker->importButton()->click();
    // The alert can show before the session has finished stopping, so the end of the import is
    // awaited separately before the frames are counted.
    ASSERT_TRUE(waitUntil([&] { return on.view->sheets().importStoppedAlert() != nullptr; }));
    EXPECT_EQ(on.view->sheets().importStoppedAlert()->text(), "Mailbox full");
    ASSERT_TRUE(waitUntil([&] { return !on.session->isImporting(); }));
    EXPECT_EQ(on.framesOf("importRaw").size(), 2); // stopped at the board's second answer
    // Dismissing the alert must also clear the message in the session, which is where the alert's
    // state is kept.
    on.view->sheets().importStoppedAlert()->button(QMessageBox::Ok)->click();
    EXPECT_EQ(on.session->importStoppedMessage(), std::nullopt);
}
