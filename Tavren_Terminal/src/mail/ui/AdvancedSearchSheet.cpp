/*
 * Shows the search form as a dialog and turns its state into a query string. Each input writes its
 * own member of form_ and then calls formChanged, which rebuilds the query and enables the Search
 * button only while there is something to search for. The folder list is refilled whenever the
 * session reports a change, keeping the choice where it can. Pressing Search builds the query once
 * more and hands it to the callback, so no query is ever stored.
 */
#include "mail/ui/AdvancedSearchSheet.h"

#include "mail/MailSession.h"
#include "mail/ui/MailSheetParts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The clock is read once, here, so both pickers and every later query work from the same day even
// if the sheet stays open past midnight.
AdvancedSearchSheet::AdvancedSearchSheet(MailSession& session, std::function<void(const QString&)> onSearch,
    QWidget* parent, std::function<QDateTime()> now)
    : QDialog(parent)
    , session_(&session)
    , onSearch_(std::move(onSearch))
    , shownDate_(now ? now() : QDateTime::currentDateTime())
{
    setWindowTitle(u"Advanced Search"_s);
    setMinimumSize(minimumSheetSize);
    resize(idealSheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(MailSheetParts::divider(this));
    column->addWidget(buildForm(), 1);
    column->addWidget(MailSheetParts::divider(this));
    column->addWidget(buildFooter());
    // Connected after buildForm, because fillFolders uses folder_ without a null check.
    connect(&session, &MailSession::customFoldersChanged, this, &AdvancedSearchSheet::fillFolders);
    // By now the footer has made the button, so this call sets its first state from the empty
    // form.
    formChanged();
}

QWidget* AdvancedSearchSheet::buildHeader()
{
    const MailSheetParts::SheetHeader header = MailSheetParts::sheetHeader(u"Advanced Search"_s, this);
    cancel_ = header.cancel;
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    return header.widget;
}

// Creates the inputs and ties each to form_. It runs before buildFooter, so search_ is still null
// throughout.
QWidget* AdvancedSearchSheet::buildForm()
{
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget(scroll);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(16, 12, 16, 12);
    sections->setSpacing(14);

    MailSheetParts::FormSection terms = MailSheetParts::formSection(u"Search Terms"_s, form);
    // Builds one labelled line edit whose text goes into the form member that value points to. The
    // inner lambda copies that member pointer, since it outlives this call, while the outer one
    // may capture by reference because it is used only here.
    auto field = [&](const QString& label, const QString& prompt, QString AdvancedSearchForm::*value) {
        auto* edit = new QLineEdit(terms.box);
        edit->setPlaceholderText(prompt);
        edit->setAccessibleName(label);
        connect(edit, &QLineEdit::textChanged, this, [this, value](const QString& text) {
            form_.*value = text;
            formChanged();
        });
        terms.rows->addRow(label, edit);
        return edit;
    };
    keywords_ = field(u"Keywords"_s, u"Words to search in subject and body"_s, &AdvancedSearchForm::keywords);
    from_ = field(u"From"_s, u"Sender name or email address"_s, &AdvancedSearchForm::from);
    to_ = field(u"To"_s, u"Recipient name or email address"_s, &AdvancedSearchForm::to);
    subject_ = field(u"Subject"_s, u"Words in subject line"_s, &AdvancedSearchForm::subject);
    sections->addWidget(terms.widget);

    MailSheetParts::FormSection filters = MailSheetParts::formSection(u"Filters"_s, form);
    folder_ = new QComboBox(filters.box);
    // The list is filled before the handler is attached, and fillFolders itself copies the
    // selected value into form_.
    fillFolders();
    // activated fires for a choice by the user but not for changes made in code, so refilling the
    // list does not run this handler.
    connect(folder_, &QComboBox::activated, this, [this] {
        form_.folder = folder_->currentData().toString();
        formChanged();
    });
    filters.rows->addRow(u"Folder"_s, folder_);
    attachment_ = new QCheckBox(u"Has Attachments"_s, filters.box);
    connect(attachment_, &QCheckBox::toggled, this, [this](bool on) {
        form_.hasAttachment = on;
        formChanged();
    });
    filters.rows->addRow(attachment_);
    // The toggle and picker members are passed by reference and set inside dateRow; the two member
    // pointers tell it which half of the range it edits.
    filters.rows->addRow(dateRow(filters.box, u"After"_s, afterToggle_, afterPicker_,
        &AdvancedSearchForm::useAfterDate, &AdvancedSearchForm::afterDate));
    filters.rows->addRow(dateRow(filters.box, u"Before"_s, beforeToggle_, beforePicker_,
        &AdvancedSearchForm::useBeforeDate, &AdvancedSearchForm::beforeDate));
    sections->addWidget(filters.widget);
    sections->addStretch(1);
    // The layout must be in place before the scroll area takes the widget, or the form would not
    // be shown.
    scroll->setWidget(form);
    return scroll;
}

// Makes one end of the date range. The flag and the date are kept apart in the form: ticking sets
// just the flag, and the date stays unset until the picker's day changes. That is why query passes
// shownDate_ along with the form.
QWidget* AdvancedSearchSheet::dateRow(QWidget* parent, const QString& title, QCheckBox*& toggle,
    QDateEdit*& picker, bool AdvancedSearchForm::*use, std::optional<QDateTime> AdvancedSearchForm::*date)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    toggle = new QCheckBox(title, row);
    toggle->setFixedWidth(dateToggleWidth);
    line->addWidget(toggle);
    picker = new QDateEdit(shownDate_.date(), row);
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(u"yyyy-MM-dd"_s);
    picker->setAccessibleName(title);
    // Matches the unticked toggle, whose handler switches the picker on and off from then on.
    picker->setEnabled(false);
    line->addWidget(picker);
    line->addStretch(1);
    QDateEdit* edit = picker;
    connect(toggle, &QCheckBox::toggled, this, [this, edit, use](bool on) {
        // Unticking leaves the date in the form, so ticking again brings back the day the picker
        // still shows.
        form_.*use = on;
        edit->setEnabled(on);
        formChanged();
    });
    // Noon of the chosen day: the day it is in this time zone whatever the zone's midnight does.
    connect(picker, &QDateEdit::dateChanged, this, [this, date](QDate day) {
        form_.*date = QDateTime(day, QTime(12, 0));
        formChanged();
    });
    return row;
}

QWidget* AdvancedSearchSheet::buildFooter()
{
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(16, 12, 16, 12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    tip_ = MailSheetParts::styledLabel(
        QString::fromLatin1(AdvancedSearch::tipTitle), TextStyle::caption, footer, NamedColor::secondary);
    lines->addWidget(tip_);
    example_ = MailSheetParts::styledLabel(
        AdvancedSearch::tipExample(), TextStyle::body, footer, NamedColor::tertiary);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(11);
    example_->setFont(mono);
    example_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The line is wider than the sheet at its ideal width: it wraps between its items rather than be cut.
    example_->setWordWrap(true);
    lines->addWidget(example_);
    row->addLayout(lines, 1);
    search_ = new QPushButton(u"Search"_s, footer);
    // As the default button it is pressed by Return from the line edits.
    search_->setDefault(true);
    connect(search_, &QPushButton::clicked, this, &AdvancedSearchSheet::search);
    row->addWidget(search_, 0, Qt::AlignBottom);
    return footer;
}

// Rebuilds the list from the session's folders and puts the earlier choice back by its value, not
// its row, as rows shift when folders come or go. Once the session is destroyed, session_ is null
// and the custom folders count as none.
void AdvancedSearchSheet::fillFolders()
{
    const QString current = form_.folder;
    folder_->clear();
    for (const AdvancedSearchFolderChoice& choice :
        AdvancedSearch::folderChoices(session_ ? session_->customFolders() : QList<MailFolder>())) {
        // Inserting at count() appends the separator, keeping the order of the choices.
        if (choice.isSeparator)
            folder_->insertSeparator(folder_->count());
        else
            folder_->addItem(choice.title, choice.value);
    }
    const int at = folder_->findData(current);
    // A folder that went away while chosen leaves the choice at all folders.
    folder_->setCurrentIndex(at >= 0 ? at : 0);
    // Selecting in code does not emit activated, so the form is brought in line by hand; without
    // this it would keep the value of a folder that is gone.
    form_.folder = folder_->currentData().toString();
}

QString AdvancedSearchSheet::query() const
{
    return AdvancedSearch::buildQuery(form_, shownDate_);
}

void AdvancedSearchSheet::formChanged()
{
    // The button is null while the form is being built, and the constructor calls again once it
    // exists.
    if (search_)
        search_->setEnabled(!query().isEmpty());
}

// The disabled button stops clicks only; this method is public, so it checks for an empty query
// itself. The callback comes last, and no member is touched after it.
void AdvancedSearchSheet::search()
{
    const QString built = query();
    if (!built.isEmpty() && onSearch_)
        onSearch_(built);
}

} // namespace tavren
