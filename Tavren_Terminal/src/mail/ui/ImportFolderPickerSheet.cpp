/*
 * Shows one of three stacked pages, picked by content() from the session's state, and edits a set
 * of folder names that belongs to the caller. Session signals arrive in scanningChanged or
 * updateContent; the latter picks the page and rebuilds the rows for a result, and then
 * updateSelection carries the set into the check boxes, the count and the Import button. A click
 * on a row goes the other way: setFolderChosen changes the set and calls updateSelection. The
 * pages must be built before the first updateContent, which uses their widgets.
 */
#include "mail/ui/ImportFolderPickerSheet.h"

#include "mail/ImportFolderPicker.h"
#include "mail/MailFolderIcon.h"
#include "mail/MailSession.h"
#include "mail/ui/MailSheetParts.h"
#include "platform/ui/Symbols.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A folder's row: the whole row toggles, not only its box.
class ImportFolderToggle final : public QCheckBox {
public:
    ImportFolderToggle(const QString& folder, qint64 count, QWidget* parent)
        : QCheckBox(parent)
    {
        // The check box has no text of its own, as the name is drawn by a child label, so
        // assistive tools get the folder name from here.
        setAccessibleName(folder);
        // The row starts to the right of the box that the style draws: an indicator of 16 pixels
        // and a gap of 6 give a left margin of 22. Without it the icon would lie over the box.
        const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this)
            + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(indent, 4, 0, 4);
        row->setSpacing(6);
        auto* icon = new QLabel(this);
        icon->setFixedWidth(20);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(symbolPixmap(
            mailFolderIcon(folder), 16, namedColor(NamedColor::accent, palette()), devicePixelRatioF()));
        row->addWidget(icon);
        auto* name = new QLabel(folder, this);
        // By default QLabel guesses the format, and a folder name that looks like markup would be
        // rendered instead of shown as written.
        name->setTextFormat(Qt::PlainText);
        row->addWidget(name);
        row->addStretch(1);
        auto* number = MailSheetParts::styledLabel(
            QString::number(count), TextStyle::body, this, NamedColor::secondary);
        // Fixed-width digits keep the counts in line from row to row; the point size is taken from
        // the styled label so that the number still matches the text beside it.
        QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        digits.setPointSizeF(number->font().pointSizeF());
        number->setFont(digits);
        row->addWidget(number);
        // QCheckBox works out its size from its own text, which is empty, and not from a layout
        // placed inside it. Without this minimum the labels would be squeezed.
        setMinimumHeight(row->sizeHint().height());
    }

protected:
    // QCheckBox asks this on a mouse press; its own answer covers the indicator and the text, and
    // here there is no text. The child labels do not take mouse presses, so a click on them
    // arrives here too.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

} // namespace

// The selection is kept as a reference, so changes here are seen by the caller at once.
// wasScanning_ starts from the session's present state, so that a scan already running when the
// sheet opens is noticed when it ends. For a scan that ended earlier no preselection is made, and
// the set stays as the caller passed it.
ImportFolderPickerSheet::ImportFolderPickerSheet(MailSession& session, QSet<QString>& selectedFolders,
    std::function<void()> onImport, std::function<void()> onCancel, QWidget* parent)
    : QDialog(parent)
    , session_(&session)
    , selection_(selectedFolders)
    , onImport_(std::move(onImport))
    , onCancel_(std::move(onCancel))
    , wasScanning_(session.isScanning())
{
    setWindowTitle(u"Import Mbox"_s);
    setMinimumSize(minimumSheetSize);
    resize(idealSheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(MailSheetParts::divider(this));
    pages_ = new QStackedWidget(this);
    pages_->addWidget(buildScanningPage());
    pages_->addWidget(buildResultPage());
    noResult_ = MailSheetParts::styledLabel(QString::fromLatin1(ImportFolderPicker::noResultText),
        TextStyle::body, pages_, NamedColor::secondary);
    noResult_->setAlignment(Qt::AlignCenter);
    pages_->addWidget(noResult_);
    column->addWidget(pages_, 1);

    connect(&session, &MailSession::isScanningChanged, this, &ImportFolderPickerSheet::scanningChanged);
    connect(&session, &MailSession::scanProgressChanged, this,
        [this] { progress_->setText(session_ ? session_->scanProgress() : QString()); });
    connect(&session, &MailSession::scanResultChanged, this, &ImportFolderPickerSheet::updateContent);
    // The signals tell only of later changes, so the state at opening is read once by hand.
    progress_->setText(session.scanProgress());
    updateContent();
}

QWidget* ImportFolderPickerSheet::buildHeader()
{
    const MailSheetParts::SheetHeader header = MailSheetParts::sheetHeader(u"Import Mbox"_s, this);
    title_ = header.title;
    cancel_ = header.cancel;
    connect(cancel_, &QPushButton::clicked, this, &ImportFolderPickerSheet::reject);
    return header.widget;
}

QWidget* ImportFolderPickerSheet::buildScanningPage()
{
    scanningPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(scanningPage_);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addStretch(1);
    auto* busy = new QProgressBar(scanningPage_);
    // An empty range turns the bar into a moving busy indicator without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(180, 12); // one and a half times the window's small indicator
    column->addWidget(busy, 0, Qt::AlignHCenter);
    progress_ = MailSheetParts::styledLabel(QString(), TextStyle::headline, scanningPage_);
    progress_->setAlignment(Qt::AlignCenter);
    column->addWidget(progress_);
    scanning_ = MailSheetParts::styledLabel(QString::fromLatin1(ImportFolderPicker::scanningText),
        TextStyle::subheadline, scanningPage_, NamedColor::secondary);
    scanning_->setAlignment(Qt::AlignCenter);
    column->addWidget(scanning_);
    column->addStretch(1);
    scanCancel_ = MailSheetParts::sheetButton(u"Cancel"_s, scanningPage_);
    connect(scanCancel_, &QPushButton::clicked, this, &ImportFolderPickerSheet::reject);
    column->addWidget(scanCancel_, 0, Qt::AlignHCenter);
    return scanningPage_;
}

QWidget* ImportFolderPickerSheet::buildResultPage()
{
    resultPage_ = new QWidget(this);
    auto* column = new QVBoxLayout(resultPage_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* summaryRow = new QHBoxLayout;
    summaryRow->setContentsMargins(16, 8, 16, 8);
    summary_ = MailSheetParts::styledLabel(QString(), TextStyle::body, resultPage_, NamedColor::secondary);
    summaryRow->addWidget(summary_);
    summaryRow->addStretch(1);
    selectAll_ = MailSheetParts::sheetButton(u"Select All"_s, resultPage_);
    connect(selectAll_, &QPushButton::clicked, this, &ImportFolderPickerSheet::selectAll);
    summaryRow->addWidget(selectAll_);
    selectNone_ = MailSheetParts::sheetButton(u"Select None"_s, resultPage_);
    connect(selectNone_, &QPushButton::clicked, this, &ImportFolderPickerSheet::selectNone);
    summaryRow->addWidget(selectNone_);
    column->addLayout(summaryRow);
    column->addWidget(MailSheetParts::divider(resultPage_));

    auto* scroll = new QScrollArea(resultPage_);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the rows' widget follow the width of the view and grow when rebuildFolders fills it; it
    // is still empty when it is handed to the scroll area.
    scroll->setWidgetResizable(true);
    rows_ = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(16, 4, 16, 4);
    rowsLayout_->setSpacing(0);
    scroll->setWidget(rows_);
    column->addWidget(scroll, 1);
    column->addWidget(MailSheetParts::divider(resultPage_));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 12, 16, 12);
    selected_ = MailSheetParts::styledLabel(QString(), TextStyle::body, resultPage_, NamedColor::secondary);
    footer->addWidget(selected_);
    footer->addStretch(1);
    import_ = new QPushButton(u"Import"_s, resultPage_);
    import_->setDefault(true);
    // The choice is tested again at the click, because the set can change outside this class
    // without the button being updated. The sheet does not close itself here; that is left to the
    // callback's side.
    connect(import_, &QPushButton::clicked, this, [this] {
        if (ImportFolderPicker::canImport(selection_) && onImport_)
            onImport_();
    });
    footer->addWidget(import_);
    column->addLayout(footer);
    return resultPage_;
}

// A running scan comes before a result, so a result still held from an earlier scan is hidden
// until the new one ends. A session that has been destroyed counts as no result.
ImportFolderPickerSheet::Content ImportFolderPickerSheet::content() const
{
    if (!session_)
        return Content::noResult;
    if (session_->isScanning())
        return Content::scanning;
    return session_->scanResult() ? Content::result : Content::noResult;
}

void ImportFolderPickerSheet::scanningChanged()
{
    if (!session_)
        return;
    // Only the step from scanning to not scanning counts as an end. With wasScanning_ true and
    // scanning now false, ended is true; a repeated signal then finds false and false and leaves
    // the user's choice alone.
    const bool scanning = session_->isScanning();
    const bool ended = wasScanning_ && !scanning;
    wasScanning_ = scanning;
    if (ended) {
        // The result must be in the session by the time isScanning turns false, since
        // scanResultChanged does not preselect. If preselection gives nothing, the earlier choice
        // stays.
        if (const std::optional<QSet<QString>> chosen
            = ImportFolderPicker::preselection(session_->scanResult()))
            selection_ = *chosen;
    }
    updateContent();
}

void ImportFolderPickerSheet::updateContent()
{
    switch (content()) {
    case Content::scanning:
        pages_->setCurrentWidget(scanningPage_);
        break;
    case Content::result:
        rebuildFolders();
        pages_->setCurrentWidget(resultPage_);
        break;
    case Content::noResult:
        pages_->setCurrentWidget(noResult_);
        break;
    }
    // Runs after the rows are rebuilt, because new rows start unchecked and get their state from
    // the set here.
    updateSelection();
}

// Needs a live session with a result, which content() has just confirmed; neither is tested again
// here. The old rows are deleted at once, so this must not run from within a row's own toggled
// signal. setFolderChosen keeps to that by calling only updateSelection.
void ImportFolderPickerSheet::rebuildFolders()
{
    // takeAt hands the item over to the caller, so both item and widget are deleted here. The
    // closing stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = rowsLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    toggles_.clear();
    listed_.clear();
    const MboxScanResult& result = *session_->scanResult();
    summary_->setText(ImportFolderPicker::summaryText(result));
    for (const ImportFolderCount& folder : ImportFolderPicker::foldersByCount(result)) {
        auto* toggle = new ImportFolderToggle(folder.name, folder.count, rows_);
        connect(toggle, &QCheckBox::toggled, this,
            [this, name = folder.name](bool on) { setFolderChosen(name, on); });
        rowsLayout_->addWidget(toggle);
        toggles_.insert(folder.name, toggle);
        // toggles_ is sorted by name for look-up, so the order on screen has to be kept
        // separately.
        listed_.append(folder.name);
    }
    // Keeps a short list at the top of the view; the next rebuild takes it away along with the
    // rows.
    rowsLayout_->addStretch(1);
}

void ImportFolderPickerSheet::updateSelection()
{
    for (auto it = toggles_.cbegin(); it != toggles_.cend(); ++it) {
        // Without the blocker a box that changes here would emit toggled, and setFolderChosen
        // would start this loop again from inside itself.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(selection_.contains(it.key()));
    }
    // Not copied: the result holds every message id of the archive.
    const MboxScanResult* result = session_ && session_->scanResult() ? &*session_->scanResult() : nullptr;
    // With no session or no result the count shown is 0, even if the set still holds names.
    selected_->setText(ImportFolderPicker::selectedText(
        result ? ImportFolderPicker::selectedCount(*result, selection_) : 0));
    import_->setEnabled(ImportFolderPicker::canImport(selection_));
}

// Serves both the rows' clicks and calls from code; in the second case updateSelection also brings
// the row's box into line. Choosing a folder twice changes nothing, as the choice is a set.
void ImportFolderPickerSheet::setFolderChosen(const QString& folder, bool chosen)
{
    if (chosen)
        selection_.insert(folder);
    else
        selection_.remove(folder);
    updateSelection();
}

void ImportFolderPickerSheet::selectAll()
{
    // Replaces the set instead of adding to it, and leaves it as it is when there is no result to
    // take the folders from.
    if (session_ && session_->scanResult())
        selection_ = ImportFolderPicker::allFolders(*session_->scanResult());
    updateSelection();
}

void ImportFolderPickerSheet::selectNone()
{
    selection_.clear();
    updateSelection();
}

QStringList ImportFolderPickerSheet::listedFolders() const
{
    return listed_;
}

// With a cancel action given, this only calls it and the dialog stays open. The caller then ends
// it with done() or accept(), which set closing_; a plain close() on the visible sheet would come
// back here as another cancel.
void ImportFolderPickerSheet::reject()
{
    // Closing on the window's word must not come back as the user's Cancel.
    if (onCancel_ && !closing_)
        onCancel_();
    else
        QDialog::reject();
}

void ImportFolderPickerSheet::done(int result)
{
    // Set before the base class runs, since hiding the dialog there may lead back into reject().
    // It is not cleared again, so a sheet serves for one showing.
    closing_ = true;
    QDialog::done(result);
}

} // namespace tavren
