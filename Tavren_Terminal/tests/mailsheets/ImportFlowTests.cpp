// The import from the window over the scripted transport, with real pre-scans of archives that Python's
// mailbox module wrote: the chooser, the picker's three states, the preselection, the import's toolbar and
// progress, both ways of cancelling, and "Import Stopped".  Also the chooser that takes a file or a folder.

#include "MailSheetsFixture.h"

#include "mail/ui/ImportFolderPickerSheet.h"
#include "transfers/ui/DialogFileChooser.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

using namespace tavren;
using namespace tavren::test;

// The tests play the board's side: the scripted transport answers nothing by itself, so an import
// moves on only when a test feeds the next importResult or importFinalized. The scans and the
// reading of archives are real and take their own time, hence waitFor().
class ImportFlowTest : public MailSheetsTest {
protected:
    void SetUp() override
    {
        makeSheetsView();
        connectFully();
        showInbox(2);
    }
    // A folder, not named for it, holding the worked example's archive as "mbox".
    QString exampleFolder()
    {
        // The archive stays in the fixture's directory for the whole test, so a second pick can
        // name this folder again without writing it anew.
        const QString folder = dir.filePath("Takeout Export");
        EXPECT_TRUE(QDir().mkpath(folder));
        EXPECT_TRUE(writeMboxArchive(folder + "/mbox", exampleArchiveFolders));
        return folder;
    }
    // Goes from the choice to a finished scan. The scripted chooser answers within trigger(), so
    // the picker is there, or not, as soon as that returns. Returns null when the choice opened no
    // picker, so callers assert first.
    ImportFolderPickerSheet* pickAndScan(const QString& path)
    {
        chooser.answer = path;
        sheets().importAction()->trigger();
        ImportFolderPickerSheet* picker = sheets().importPicker();
        if (picker) {
            EXPECT_TRUE(waitFor([&] { return !session->isScanning(); }));
        }
        return picker;
    }
    // True for a widget that is not hidden within its own window, whether or not that window is on
    // screen.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(widget->window()); }
};

TEST_F(ImportFlowTest, AFolderIsScannedListedPreselectedAndImported)
{
    const QString folder = exampleFolder();
    session->cancelImport(); // a stop left from before: cleared for the new scan
    ASSERT_TRUE(session->importCancelled());
    EXPECT_EQ(sheets().importAction()->toolTip(), "Import mbox");
    EXPECT_FALSE(sheets().cancelImportAction()->isVisible());

    chooser.answer = folder;
    sheets().importAction()->trigger();
    EXPECT_EQ(chooser.titles, QStringList({ "Import Mbox" }));
    EXPECT_EQ(chooser.messages, QStringList({ "Select a .mbox directory or mbox file" }));
    // The old stop has to be cleared before the scan begins, or the scan would find itself
    // cancelled.
    EXPECT_FALSE(session->importCancelled());
    // The folder was chosen, but what gets scanned is the file named mbox inside it.
    EXPECT_EQ(session->scanPath(), folder + "/mbox");
    ImportFolderPickerSheet* picker = sheets().importPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    EXPECT_GE(picker->width(), 500);
    EXPECT_GE(picker->height(), 400);
    EXPECT_EQ(picker->titleLabel()->text(), "Import Mbox");
    // The archive is small and its scan may already be over, so the scanning state is checked only
    // if it is still there to be seen. While it lasts, a second import cannot be started.
    if (session->isScanning()) {
        EXPECT_EQ(picker->content(), ImportFolderPickerSheet::Content::scanning);
        EXPECT_TRUE(shown(picker->scanningLabel()));
        EXPECT_EQ(picker->scanningLabel()->text(),
            "Reading email headers to discover folders.\nThis may take several minutes for large archives.");
        EXPECT_FALSE(sheets().importAction()->isEnabled());
    }
    ASSERT_TRUE(waitFor([&] { return !session->isScanning(); }));
    EXPECT_TRUE(sheets().importAction()->isEnabled());

    EXPECT_EQ(picker->content(), ImportFolderPickerSheet::Content::result);
    // The rows run from the largest folder to the smallest, 120, 40, 30, 12 and 4, unlike
    // exampleArchiveFolders, where Work comes last.
    EXPECT_EQ(picker->listedFolders(), QStringList({ "Inbox", "Work", "Spam", "Trash", "Chat" }));
    // Spam, Trash and Chat are listed but start unchosen. That leaves 120 + 40 = 160 messages
    // selected out of 206.
    EXPECT_EQ(sheets().importSelectedFolders(), QSet<QString>({ "Inbox", "Work" }));
    EXPECT_TRUE(picker->toggleFor("Work")->isChecked());
    EXPECT_FALSE(picker->toggleFor("Spam")->isChecked());
    EXPECT_EQ(picker->summaryLabel()->text(), "206 messages found in 5 folders");
    EXPECT_EQ(picker->selectedLabel()->text(), "160 messages selected");

    picker->selectNoneButton()->click();
    EXPECT_FALSE(picker->importButton()->isEnabled());
    EXPECT_EQ(picker->selectedLabel()->text(), "0 messages selected");
    QTest::keyClick(picker, Qt::Key_Return); // nothing chosen: nothing happens
    EXPECT_EQ(sheets().importPicker(), picker);
    picker->selectAllButton()->click();
    EXPECT_EQ(picker->selectedLabel()->text(), "206 messages selected");
    picker->toggleFor("Chat")->click(); // the row toggles
    picker->toggleFor("Trash")->click();
    // All 206 less Chat's 4 and Trash's 12.
    EXPECT_EQ(picker->selectedLabel()->text(), "190 messages selected");

    // Empties the record, so that importBegin can be checked as the first frame the import sends.
    transport->forgetSent();
    QTest::keyClick(picker, Qt::Key_Return);
    // The window has dropped the picker, but its deletion is deferred and no event loop has run
    // yet, so the old pointer can still be asked below.
    EXPECT_EQ(sheets().importPicker(), nullptr);
    EXPECT_FALSE(picker->isVisible());
    ASSERT_TRUE(session->isImporting());
    EXPECT_EQ(sentTypes().value(0), "importBegin");
    // The two actions take turns in the toolbar: Cancel is there only while an import runs, and
    // Import comes back when it ends.
    EXPECT_TRUE(sheets().cancelImportAction()->isVisible());
    EXPECT_EQ(sheets().cancelImportAction()->toolTip(), "Cancel import");
    EXPECT_FALSE(sheets().importAction()->isVisible());
    EXPECT_TRUE(shown(sheets().importProgress()));
    EXPECT_EQ(sheets().importProgressLabel()->text(), session->importProgress());
    // Below the sidebar, in its column.
    EXPECT_EQ(sheets().importProgress()->parentWidget(), view->sidebar()->parentWidget());

    // The import sends a batch and then holds until the board answers it. Feeding the result
    // before this point would answer a batch not yet sent.
    ASSERT_TRUE(waitFor([&] { return session->isWaitingForImportResult(); }));
    event({ { "type", "importResult" }, { "count", 50 }, { "folder", "Inbox" } });
    EXPECT_EQ(sheets().importProgressLabel()->text(), "Imported 50...");
    sheets().cancelImportAction()->trigger();
    // Two stop flags are checked, the session's own state and the flag behind
    // isCancelledFlagSet(). Cancelling has to set both.
    EXPECT_TRUE(session->importCancelled());
    EXPECT_TRUE(session->isCancelledFlagSet());
    // A batch already with the board ends the loop when the board answers it.
    if (session->isWaitingForImportResult())
        event({ { "type", "importResult" }, { "count", 50 }, { "folder", "Inbox" } });
    // A cancelled import still finalizes with the board, so it counts as importing until
    // importFinalized arrives.
    ASSERT_TRUE(waitFor([&] { return session->importProgress().startsWith("Finalizing"); }));
    event({ { "type", "importFinalized" } });
    EXPECT_FALSE(session->isImporting());
    EXPECT_TRUE(sheets().importAction()->isVisible());
    EXPECT_FALSE(sheets().cancelImportAction()->isVisible());
    EXPECT_FALSE(shown(sheets().importProgress()));
    settle();
}

TEST_F(ImportFlowTest, TheImportGoesOutWithTheChosenFoldersAndNoSeenIds)
{
    ImportFolderPickerSheet* picker = pickAndScan(exampleFolder());
    ASSERT_NE(picker, nullptr);
    // Clears the preselection first, so that Work ends up as the one chosen folder.
    picker->selectNoneButton()->click();
    picker->toggleFor("Work")->click();
    transport->forgetSent();
    picker->importButton()->click();
    ASSERT_TRUE(waitFor([&] { return session->isWaitingForImportResult(); }));
    // Only Work's 40 messages are read: the first batch is theirs.
    for (const auto& [type, payload] : sentPackets(transport->sent)) {
        const QJsonObject frame = QJsonDocument::fromJson(payload).object();
        // Looks at the batches of messages alone and passes over the other frames the import
        // sends.
        if (type != 2 && frame.value("type") == "importRaw") {
            const QJsonArray emails = frame.value("emails").toArray();
            // Work's 40 messages fit into one batch. A message from the preselected Inbox would
            // change the count or fail the folder check below.
            EXPECT_EQ(emails.size(), 40);
            for (const QJsonValue& email : emails)
                EXPECT_EQ(email.toObject().value("folder"), "Work");
        }
    }
    // The log gives the number of chosen folders and of ids handed over as already seen, here one
    // and none.
    EXPECT_TRUE(logText().contains("[Import] Starting streaming import: 1 folders, 0 dedup IDs"));
}

// Once the scan is over there is nothing left to stop, yet cancelling must set the flags all the
// same and send the board nothing.
TEST_F(ImportFlowTest, CancellingThePickerSetsBothStopFlagsAlsoAfterTheScan)
{
    ImportFolderPickerSheet* picker = pickAndScan(exampleFolder());
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(session->importCancelled());
    transport->forgetSent();
    picker->cancelButton()->click();
    EXPECT_TRUE(session->importCancelled());
    EXPECT_TRUE(session->isCancelledFlagSet());
    EXPECT_EQ(sheets().importPicker(), nullptr);
    EXPECT_FALSE(picker->isVisible());
    // The scan is local, so backing out of the picker leaves nothing to tell the board.
    EXPECT_TRUE(transport->sentFrames().isEmpty());
    EXPECT_FALSE(session->isImporting());
    settle();

    // Escape cancels the same way, and the next choice clears the stop again.
    picker = pickAndScan(dir.filePath("Takeout Export"));
    ASSERT_NE(picker, nullptr);
    EXPECT_FALSE(session->importCancelled());
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_TRUE(session->importCancelled());
    EXPECT_EQ(sheets().importPicker(), nullptr);
    EXPECT_TRUE(transport->sentFrames().isEmpty());
}

TEST_F(ImportFlowTest, CancellingWhileScanningStopsTheScan)
{
    const QString archive = dir.filePath("big.mbox");
    // Large enough that the scan is probably still running when the button is pressed. That is not
    // certain, so both cases are handled below.
    ASSERT_TRUE(writeMboxArchive(archive, { "Inbox=3000" }));
    chooser.answer = archive;
    sheets().importAction()->trigger();
    ImportFolderPickerSheet* picker = sheets().importPicker();
    ASSERT_NE(picker, nullptr);
    // The scanning state and the result state have a cancel button each, and the one on show has
    // to be clicked.
    if (session->isScanning())
        picker->scanCancelButton()->click();
    else
        picker->cancelButton()->click();
    EXPECT_TRUE(session->isCancelledFlagSet());
    EXPECT_EQ(sheets().importPicker(), nullptr);
    // The picker goes at once, but the scan ends only when it notices the flag. Waiting here keeps
    // it from still reading the archive when the test is taken down.
    ASSERT_TRUE(waitFor([&] { return !session->isScanning(); }));
    EXPECT_FALSE(session->isImporting());
}

TEST_F(ImportFlowTest, AFileIsScannedWhateverItsNameAndAFolderWithoutMboxOnlyLogs)
{
    const QString file = dir.filePath("export.txt");
    // The messages written under "-" turn up in the folder Imported, the others under their label
    // as it stands.
    ASSERT_TRUE(writeMboxArchive(file, { "-=2", "spam=1" }));
    ImportFolderPickerSheet* picker = pickAndScan(file);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(session->scanPath(), file);
    EXPECT_EQ(picker->listedFolders(), QStringList({ "Imported", "spam" }));
    // The preselection leaves out Spam but keeps spam, so the comparison minds upper and lower
    // case.
    EXPECT_EQ(sheets().importSelectedFolders(), QSet<QString>({ "Imported", "spam" })); // lower case: chosen
    picker->cancelButton()->click();
    settle();

    ASSERT_TRUE(QDir().mkpath(dir.filePath("Nothing Here")));
    chooser.answer = dir.filePath("Nothing Here");
    sheets().importAction()->trigger();
    EXPECT_EQ(sheets().importPicker(), nullptr);
    EXPECT_FALSE(session->isScanning());
    // Still the path of the earlier file, which shows that the folder without an mbox file never
    // reached the session.
    EXPECT_EQ(session->scanPath(), file); // no new scan
    EXPECT_TRUE(logText().contains("importMbox()] [Import] No 'mbox' file found inside Nothing Here"))
        << logText().toStdString();

    // The chooser cancelled: nothing at all.
    chooser.answer = std::nullopt;
    // No answer from the chooser means the user backed out, which is different from a path that
    // cannot be used: there is no picker and no scan.
    sheets().importAction()->trigger();
    EXPECT_EQ(sheets().importPicker(), nullptr);
    EXPECT_FALSE(session->isScanning());
}

TEST_F(ImportFlowTest, AnUnreadableArchiveShowsNoResultsAndImportWithoutAScanDoesNothing)
{
    sheets().startImport(); // nothing scanned yet: no archive to import
    EXPECT_FALSE(session->isImporting());
    EXPECT_TRUE(sentOf("importBegin").isEmpty());

    // The file does not exist, but the picker opens all the same, because the failure is known
    // only after the scan has been tried.
    ImportFolderPickerSheet* picker = pickAndScan(dir.filePath("missing.mbox"));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->content(), ImportFolderPickerSheet::Content::noResult);
    EXPECT_TRUE(shown(picker->noResultLabel()));
    EXPECT_EQ(picker->noResultLabel()->text(), "No scan results");
    EXPECT_FALSE(shown(picker->importButton()));
    // The import button is hidden in this state, so Return must not start an import by another
    // way, nor close the picker.
    QTest::keyClick(picker, Qt::Key_Return);
    EXPECT_TRUE(sentOf("importBegin").isEmpty());
    EXPECT_EQ(sheets().importPicker(), picker);
}

TEST_F(ImportFlowTest, ImportStoppedShowsTheSessionsTextAndClearsItOnDismissal)
{
    ImportFolderPickerSheet* picker = pickAndScan(exampleFolder());
    ASSERT_NE(picker, nullptr);
    // Takes the preselection as it is, Inbox and Work, since only how the import ends matters
    // here.
    picker->importButton()->click();
    ASSERT_TRUE(waitFor([&] { return session->isWaitingForImportResult(); }));
    // A result with an error stops the import, and its text is shown to the user word for word.
    event({ { "type", "importResult" }, { "count", 0 }, { "folder", "Inbox" }, { "error", "Mailbox full" } });
    QMessageBox* alert = sheets().importStoppedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), "Import Stopped");
    EXPECT_EQ(alert->text(), "Mailbox full");
    // Dismissing the alert also clears the session's message. Were it left, the session would
    // still hold a stop the user has already seen.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_EQ(session->importStoppedMessage(), std::nullopt);
    EXPECT_EQ(sheets().importStoppedAlert(), nullptr);
    // Deletes the old alert, so that the one looked up after the lost connection is a new one.
    settle();

    // A lost connection ends the import as stopped, with the session's sentence.
    event({ { "type", "importFinalized" } });
    picker = pickAndScan(dir.filePath("Takeout Export"));
    ASSERT_NE(picker, nullptr);
    picker->importButton()->click();
    // Needs no waiting: the import counts as running from the click, so the connection can be lost
    // before any batch is answered.
    ASSERT_TRUE(session->isImporting());
    transport->lose();
    alert = sheets().importStoppedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), MailSession::importLostText);
    EXPECT_FALSE(sheets().cancelImportAction()->isVisible());
    // Escape must clear the message just as the OK button did above.
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_EQ(session->importStoppedMessage(), std::nullopt);
}

// The window's own chooser: Qt's dialog, which takes a folder as readily as a file.
TEST(ArchiveChooser, TakesAFolderOrAFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("Takeout"));
    QFile file(dir.filePath("export.mbox"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QWidget window;
    window.show();
    // The real chooser this time, with the window as the parent under which its dialog is looked
    // up below.
    DialogFileChooser chooser(&window);
    for (const QString& wanted : { dir.filePath("Takeout"), dir.filePath("export.mbox") }) {
        std::optional<QString> answer;
        // Returns while the dialog is still open and reports through the callback later, which is
        // why the test can find the dialog and work it from outside.
        chooser.chooseFileOrFolder("Import Mbox", "Select a .mbox directory or mbox file",
            [&](std::optional<QString> path) { answer = path; });
        auto* dialog = window.findChild<QFileDialog*>();
        ASSERT_NE(dialog, nullptr);
        // Qt's own dialog is needed, since a native one has no Qt widgets among which the message
        // label could be placed or found.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->windowTitle(), "Import Mbox");
        auto* message = dialog->findChild<QLabel*>("chooserMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), "Select a .mbox directory or mbox file");
        dialog->setDirectory(dir.path());
        dialog->selectFile(wanted);
        // accept() is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept"); // what its Open button does
        EXPECT_EQ(answer, wanted);
        // Removes this round's dialog, so that findChild() in the next round cannot return the old
        // one.
        delete dialog;
    }
}
