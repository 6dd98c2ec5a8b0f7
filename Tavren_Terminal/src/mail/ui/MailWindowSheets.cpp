/*
 * Runs the dialogs around the mail window: account settings, search, mbox import and the alert for
 * an import that stopped. An import goes from importMbox() through the chooser to importChosen(),
 * which starts a scan and opens the folder picker, and from there to startImport() or
 * cancelPicker(). The session does the work; its signals lead back to updateImportState() and
 * updateStoppedAlert(), which redraw from its current values. The session is held weakly, so the
 * methods that use it test it first. A sheet's pointer doubles as the guard against opening it
 * twice.
 */
#include "mail/ui/MailWindowSheets.h"

#include "TavrenANSI/Log.h"
#include "mail/MailSession.h"
#include "mail/MboxArchiveChoice.h"
#include "mail/ui/AdvancedSearchSheet.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/EmailSettingsSheet.h"
#include "mail/ui/ImportFolderPickerSheet.h"
#include "mail/ui/MailSheetParts.h"
#include "platform/ui/PaletteFollower.h"
#include "transfers/ui/DialogFileChooser.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A window-modal sheet of the mail window that lives until it closes.
template <typename Sheet> void presentMailSheet(Sheet* sheet)
{
    sheet->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the sheet must outlive the caller. finished comes on accept,
    // reject and close alike, and deleteLater() frees the sheet only once control is back in the
    // event loop.
    QObject::connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    sheet->open();
}

} // namespace

MailWindowSheets::MailWindowSheets(ClientEmailView& view, MailSession& session, FileChooser* chooser)
    : QObject(&view)
    , view_(view)
    , session_(&session)
    , chooser_(chooser)
{
    // A vertical stack, 4 apart, of a small busy bar and the session's progress text, padded by 8.
    progress_ = new QWidget(&view);
    auto* column = new QVBoxLayout(progress_);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(4);
    auto* busy = new QProgressBar(progress_);
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedHeight(6);
    column->addWidget(busy);
    progressText_
        = MailSheetParts::styledLabel(QString(), TextStyle::caption2, progress_, NamedColor::secondary);
    progressText_->setWordWrap(true);
    column->addWidget(progressText_);

    connect(&session, &MailSession::isImportingChanged, this, &MailWindowSheets::updateImportState);
    connect(&session, &MailSession::isScanningChanged, this, &MailWindowSheets::updateImportState);
    connect(&session, &MailSession::importProgressChanged, this, &MailWindowSheets::updateImportState);
    connect(&session, &MailSession::importStoppedMessageChanged, this, &MailWindowSheets::updateStoppedAlert);
    // The session may already be importing or hold a stopped message, and no signal would tell of
    // that now, so both states are read once here.
    updateImportState();
    updateStoppedAlert();
}

MailWindowSheets::~MailWindowSheets() = default;

EmailSettingsSheet* MailWindowSheets::emailSettingsSheet() const
{
    return emailSettings_;
}

AdvancedSearchSheet* MailWindowSheets::advancedSearchSheet() const
{
    return advancedSearch_;
}

ImportFolderPickerSheet* MailWindowSheets::importPicker() const
{
    return importPicker_;
}

QMessageBox* MailWindowSheets::importStoppedAlert() const
{
    return importStopped_;
}

void MailWindowSheets::addToolBarActions(QToolBar* toolBar)
{
    const auto addAction = [toolBar](const QString& symbol, const QString& text) {
        QAction* action = toolBar->addAction(text);
        setSymbolFollowingPalette(action, symbol, NamedColor::primary, toolBar);
        return action;
    };
    advancedSearchAction_ = addAction(u"line.3.horizontal.decrease.circle"_s, u"Advanced Search"_s);
    advancedSearchAction_->setToolTip(u"Advanced Search (Ctrl+Alt+F)"_s);
    advancedSearchAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F));
    advancedSearchAction_->setShortcutContext(Qt::WindowShortcut);
    connect(advancedSearchAction_, &QAction::triggered, this, &MailWindowSheets::showAdvancedSearch);
    cancelImportAction_ = addAction(u"xmark.circle"_s, u"Cancel Import"_s);
    cancelImportAction_->setToolTip(u"Cancel import"_s);
    connect(cancelImportAction_, &QAction::triggered, this, &MailWindowSheets::cancelImport);
    importAction_ = addAction(u"square.and.arrow.down"_s, u"Import"_s);
    importAction_->setToolTip(u"Import mbox"_s);
    connect(importAction_, &QAction::triggered, this, &MailWindowSheets::importMbox);
    updateImportState();
}

// Import and Cancel Import take turns: while isImporting() is true the first is hidden and the
// second shown. A session that is gone counts as not importing, so the progress hides and its text
// empties.
void MailWindowSheets::updateImportState()
{
    const bool importing = session_ && session_->isImporting();
    progress_->setVisible(importing);
    progressText_->setText(session_ ? session_->importProgress() : QString());
    // Null until addToolBarActions() has run. That method sets importAction_ last, so once it is
    // set cancelImportAction_ is too and needs no test of its own.
    if (importAction_) {
        importAction_->setVisible(!importing);
        // One archive at a time: a second cannot be chosen while the first is being scanned.
        importAction_->setEnabled(!(session_ && session_->isScanning()));
        cancelImportAction_->setVisible(importing);
    }
}

// MARK: account and search

void MailWindowSheets::showAccount()
{
    if (!session_ || emailSettings_)
        return;
    session_->loadEmailSettings();
    auto* sheet = new EmailSettingsSheet(*session_, &view_);
    emailSettings_ = sheet;
    // The sheet is deleted some time after it closes, and until then its QPointer would stay set
    // and showAccount() would refuse to open another; clearing it here lets the next click work.
    connect(sheet, &QDialog::finished, this, [this] { emailSettings_ = nullptr; });
    presentMailSheet(sheet);
}

void MailWindowSheets::showAdvancedSearch()
{
    if (!session_ || advancedSearch_)
        return;
    auto* sheet = new AdvancedSearchSheet(
        *session_,
        [this](const QString& query) {
            // Closing fires finished, which clears advancedSearch_. The sheet itself is only
            // deleted later, so a query string it may own is still valid while searchFor() runs.
            if (advancedSearch_)
                advancedSearch_->close();
            view_.searchFor(query);
        },
        &view_);
    advancedSearch_ = sheet;
    connect(sheet, &QDialog::finished, this, [this] { advancedSearch_ = nullptr; });
    presentMailSheet(sheet);
}

// MARK: import

FileChooser& MailWindowSheets::chooser()
{
    if (chooser_)
        return *chooser_;
    if (!ownChooser_)
        ownChooser_ = std::make_unique<DialogFileChooser>(view_.window());
    return *ownChooser_;
}

void MailWindowSheets::importMbox()
{
    if (!session_ || session_->isScanning())
        return;
    // The answer may arrive after this object is gone, so the callback holds a QPointer and not a
    // bare this.
    QPointer<MailWindowSheets> self(this);
    chooser().chooseFileOrFolder(
        u"Import Mbox"_s, u"Select a .mbox directory or mbox file"_s, [self](std::optional<QString> path) {
            if (self)
                self->importChosen(path);
        });
}

void MailWindowSheets::importChosen(const std::optional<QString>& path)
{
    if (!path || path->isEmpty() || !session_)
        return;
    const std::optional<QString> archive = mboxArchiveFor(*path);
    if (!archive) {
        if (Log::debugLogging())
            Log::debug("[Import] No 'mbox' file found inside " + QDir(*path).dirName().toStdString(),
                __FILE__, "importMbox()", __LINE__);
        return;
    }
    // An earlier cancelPicker() or cancelImport() may have left the session marked as cancelled,
    // so the mark goes before the new scan starts.
    session_->clearImportCancelled();
    session_->scanMbox(*archive);
    if (importPicker_)
        return;
    // The picker is given importSelectedFolders_, the same set that startImport() hands to the
    // session.
    auto* sheet = new ImportFolderPickerSheet(
        *session_, importSelectedFolders_, [this] { startImport(); }, [this] { cancelPicker(); }, &view_);
    importPicker_ = sheet;
    connect(sheet, &QDialog::finished, this, [this] { importPicker_ = nullptr; });
    presentMailSheet(sheet);
}

void MailWindowSheets::startImport()
{
    if (!session_ || session_->scanPath().isEmpty())
        return;
    // This closes the picker without its Cancel, which would call cancelImport() on the session
    // just before the import begins.
    closePicker();
    session_->importMboxStreaming(session_->scanPath(), importSelectedFolders_, {});
}

void MailWindowSheets::cancelPicker()
{
    if (session_)
        session_->cancelImport();
    closePicker();
}

void MailWindowSheets::cancelImport()
{
    if (session_)
        session_->cancelImport();
}

void MailWindowSheets::closePicker()
{
    ImportFolderPickerSheet* sheet = importPicker_;
    // Cleared before done(), whose finished signal runs its handlers at once; whatever they call
    // already sees no picker up.
    importPicker_ = nullptr;
    if (sheet)
        sheet->done(QDialog::Rejected); // done(), not reject(): that one is the sheet's Cancel
}

// MARK: Import Stopped

void MailWindowSheets::updateStoppedAlert()
{
    // Keeps one alert in step with the session's message: no message closes the box, the first
    // opens it, and a later one while it is up only replaces its text.
    const std::optional<QString> message = session_ ? session_->importStoppedMessage() : std::nullopt;
    if (!message) {
        if (importStopped_)
            importStopped_->close();
        return;
    }
    if (!importStopped_) {
        auto* box
            = new QMessageBox(QMessageBox::Warning, u"Import Stopped"_s, QString(), QMessageBox::Ok, &view_);
        box->setWindowModality(Qt::WindowModal);
        connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
        connect(box, &QMessageBox::finished, this, [this] {
            // The pointer goes first: if clearing the message brings updateStoppedAlert() back in,
            // it finds no box to close and returns.
            importStopped_ = nullptr;
            if (session_)
                session_->clearImportStoppedMessage();
        });
        importStopped_ = box;
        box->open();
    }
    importStopped_->setText(*message);
}

} // namespace tavren
