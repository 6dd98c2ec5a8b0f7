#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QMessageBox;
class QToolBar;
class QWidget;

namespace tavren {

class AdvancedSearchSheet;
class ClientEmailView;
class EmailSettingsSheet;
class FileChooser;
class ImportFolderPickerSheet;
class MailSession;

// The mail window's account, advanced search and import: the toolbar's Advanced Search (Ctrl+Alt+F),
// Import and Cancel Import, the three sheets, the import progress under the sidebar and "Import Stopped".
// Each sheet is up exactly while its pointer here is set; closing it in any way clears the pointer.
class MailWindowSheets final : public QObject {
    Q_OBJECT

public:
    // `chooser` picks the archive; a desktop chooser over the window when none is given.
    MailWindowSheets(ClientEmailView& view, MailSession& session, FileChooser* chooser);
    ~MailWindowSheets() override;

    void addToolBarActions(QToolBar* toolBar);
    // The progress of a running import, for below the sidebar; hidden while none runs.
    QWidget* importProgress() const { return progress_; }

    // The sidebar's Account: asks the board for the settings and the usage, then shows the sheet.
    void showAccount();
    void showAdvancedSearch();
    // The toolbar's Import: a file or folder, then the pre-scan and the folder picker.
    void importMbox();
    // What the chooser gave; a folder stands for its "mbox" file.
    void importChosen(const std::optional<QString>& path);
    // The picker's Import and Cancel, and the toolbar's Cancel Import.
    void startImport();
    void cancelPicker();
    void cancelImport();

    EmailSettingsSheet* emailSettingsSheet() const;
    AdvancedSearchSheet* advancedSearchSheet() const;
    ImportFolderPickerSheet* importPicker() const;
    QMessageBox* importStoppedAlert() const;
    const QSet<QString>& importSelectedFolders() const { return importSelectedFolders_; }
    QAction* advancedSearchAction() const { return advancedSearchAction_; }
    QAction* importAction() const { return importAction_; }
    QAction* cancelImportAction() const { return cancelImportAction_; }
    QLabel* importProgressLabel() const { return progressText_; }

private:
    void updateImportState();
    void updateStoppedAlert();
    void closePicker();
    FileChooser& chooser();

    ClientEmailView& view_;
    QPointer<MailSession> session_;
    FileChooser* chooser_;
    std::unique_ptr<FileChooser> ownChooser_;
    QSet<QString> importSelectedFolders_; // kept between imports; the picker's preselection replaces it

    QPointer<EmailSettingsSheet> emailSettings_;
    QPointer<AdvancedSearchSheet> advancedSearch_;
    QPointer<ImportFolderPickerSheet> importPicker_;
    QPointer<QMessageBox> importStopped_;
    QAction* advancedSearchAction_ = nullptr;
    QAction* importAction_ = nullptr;
    QAction* cancelImportAction_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* progressText_ = nullptr;
};

} // namespace tavren
