/*
 * Builds a dialog of fixed size over a MailSession that shows the account's address and storage
 * use and edits its forwarding. The constructor makes the widgets, fills them from the session and
 * then follows its signals, which refresh the address and usage while the sheet is open.
 * Forwarding edits stay in the field and in forwardOnly_ until save() hands both to the session.
 * The slots that read the session test session_ first, and show or do nothing for it when it is
 * null.
 */
#include "mail/ui/EmailSettingsSheet.h"

#include "mail/MailSession.h"
#include "mail/MailUsageText.h"
#include "mail/ui/MailSheetParts.h"
#include "platform/ui/Symbols.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

EmailSettingsSheet::EmailSettingsSheet(MailSession& session, QWidget* parent)
    : QDialog(parent)
    , session_(&session)
{
    setWindowTitle(u"Mail Account"_s);
    setFixedSize(sheetSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    column->addWidget(MailSheetParts::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the viewport, which it needs because the horizontal scroll bar
    // is off.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget(scroll);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(16, 12, 16, 12);
    sections->setSpacing(14);
    sections->addWidget(buildAddressSection(form));
    sections->addWidget(buildStorageSection(form));
    sections->addWidget(buildForwardingSection(form));
    sections->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    // The sections must exist by now, since this and the update calls below write into their
    // widgets.
    copyFromSession();
    // Remembers the address just copied, so that a change signal carrying the same one is not
    // taken for new settings.
    seenForwardTo_ = session.emailSettingsForwardTo();
    connect(&session, &MailSession::emailSettingsChanged, this, &EmailSettingsSheet::settingsChanged);
    connect(&session, &MailSession::mailUsageChanged, this, &EmailSettingsSheet::updateUsage);
    updateAddress();
    updateUsage();
}

QWidget* EmailSettingsSheet::buildHeader()
{
    auto* header = new QWidget(this);
    header->setFont(textStyleFont(TextStyle::title2, font()));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 12, 20, 12);
    save_ = new QPushButton(header);
    save_->setFlat(true);
    save_->setIcon(symbolIcon(u"checkmark"_s, namedColor(NamedColor::accent, palette())));
    save_->setIconSize(QSize(20, 20));
    save_->setToolTip(u"Save"_s);
    save_->setAccessibleName(u"Save"_s);
    // Return pressed in the dialog triggers this button.
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &EmailSettingsSheet::save);
    row->addWidget(save_);
    row->addStretch(1);
    title_ = MailSheetParts::styledLabel(u"Mail Account"_s, TextStyle::headline, header);
    row->addWidget(title_);
    row->addStretch(1);
    // Takes the button's room on the other side, so that the title sits in the middle.
    auto* twin = new QWidget(header);
    twin->setFixedSize(save_->sizeHint());
    // A layout gives a hidden widget no room unless its size policy retains the size.
    QSizePolicy keep = twin->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    twin->setSizePolicy(keep);
    twin->hide();
    row->addWidget(twin);
    return header;
}

QWidget* EmailSettingsSheet::buildAddressSection(QWidget* parent)
{
    MailSheetParts::FormSection section = MailSheetParts::formSection(u"Internet Email"_s, parent);
    addressRow_ = new QWidget(section.box);
    auto* value = new QHBoxLayout(addressRow_);
    value->setContentsMargins(0, 0, 0, 0);
    value->setSpacing(4);
    value->addStretch(1);
    address_ = new QLabel(addressRow_);
    // Plain text keeps Qt from reading characters such as angle brackets in an address as markup.
    address_->setTextFormat(Qt::PlainText);
    address_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->addWidget(address_);
    copy_ = new QToolButton(addressRow_);
    copy_->setAutoRaise(true);
    copy_->setIcon(symbolIcon(u"doc.on.doc"_s, namedColor(NamedColor::secondary, palette())));
    copy_->setIconSize(QSize(12, 12));
    copy_->setToolTip(u"Copy"_s);
    copy_->setAccessibleName(u"Copy"_s);
    connect(copy_, &QToolButton::clicked, this, &EmailSettingsSheet::copyAddress);
    value->addWidget(copy_);
    // This row and the one for a missing address are both added here; updateAddress() then shows
    // exactly one of them.
    section.rows->addRow(u"Address"_s, addressRow_);
    noAddress_ = MailSheetParts::styledLabel(
        u"No internet email configured"_s, TextStyle::body, section.box, NamedColor::secondary);
    section.rows->addRow(noAddress_);
    return section.widget;
}

QWidget* EmailSettingsSheet::buildStorageSection(QWidget* parent)
{
    MailSheetParts::FormSection section = MailSheetParts::formSection(u"Storage"_s, parent);
    storage_ = section.widget;
    messages_ = new QLabel(section.box);
    messages_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    section.rows->addRow(u"Messages"_s, messages_);
    using_ = new QLabel(section.box);
    using_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    section.rows->addRow(u"Using"_s, using_);
    bar_ = new QProgressBar(section.box);
    // A thousand steps let the bar show tenths of a percent, as QProgressBar takes whole numbers
    // only.
    bar_->setRange(0, 1000);
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(8);
    section.rows->addRow(bar_);
    storageFooter_ = section.footer;
    // The wording is set once; updateUsage() only decides whether it is visible.
    storageFooter_->setText(QString::fromLatin1(MailUsageText::fullText));
    return section.widget;
}

QWidget* EmailSettingsSheet::buildForwardingSection(QWidget* parent)
{
    MailSheetParts::FormSection section = MailSheetParts::formSection(u"Forwarding"_s, parent);
    forwardField_ = new QLineEdit(section.box);
    forwardField_->setAlignment(Qt::AlignRight);
    forwardField_->setPlaceholderText(u"someone@example.com"_s);
    forwardField_->setAccessibleName(u"Forward To"_s);
    // updateKeepCopy() uses keepCopy_ and its row, which are made further down, so the field's
    // text must not be set before they exist.
    connect(forwardField_, &QLineEdit::textChanged, this, &EmailSettingsSheet::updateKeepCopy);
    section.rows->addRow(u"Forward To"_s, forwardField_);
    keepCopy_ = new QCheckBox(u"Keep a Copy in Inbox"_s, section.box);
    // On means a copy stays: the inverse of forwarding only.
    connect(keepCopy_, &QCheckBox::toggled, this, [this](bool keep) { forwardOnly_ = !keep; });
    section.rows->addRow(keepCopy_);
    section.footer->setText(u"Send incoming mail on to another address."_s);
    section.footer->show();
    return section.widget;
}

QString EmailSettingsSheet::forwardTo() const
{
    return forwardField_->text();
}

void EmailSettingsSheet::copyFromSession()
{
    if (!session_)
        return;
    forwardField_->setText(session_->emailSettingsForwardTo());
    // Assigned directly because setChecked() emits toggled only when the state changes. A new box
    // is unchecked, so loading a forwardOnly_ of true would emit nothing and the lambda would
    // never store it.
    forwardOnly_ = session_->emailSettingsForwardOnly();
    keepCopy_->setChecked(!forwardOnly_);
    updateKeepCopy();
}

void EmailSettingsSheet::settingsChanged()
{
    if (!session_)
        return;
    const QString forwardTo = session_->emailSettingsForwardTo();
    // The fields are refilled once, when the session first reports a forwarding address other than
    // the one seen before. If the sheet opened with an empty address and a signal brings one, it
    // is copied in; after that loaded_ keeps later signals from overwriting what the user types.
    if (!loaded_ && forwardTo != seenForwardTo_) {
        copyFromSession();
        loaded_ = true;
    }
    seenForwardTo_ = forwardTo;
    updateAddress();
}

void EmailSettingsSheet::updateAddress()
{
    const QString address = session_ ? session_->emailSettingsAddress() : QString();
    address_->setText(address);
    // The row's parent is the section's box, whose layout is the form. Hiding by row takes the
    // "Address" caption away together with the value.
    auto* rows = qobject_cast<QFormLayout*>(addressRow_->parentWidget()->layout());
    rows->setRowVisible(addressRow_, !address.isEmpty());
    rows->setRowVisible(noAddress_, address.isEmpty());
}

void EmailSettingsSheet::updateUsage()
{
    const std::optional<MailUsage> usage = session_ ? session_->mailUsage() : std::nullopt;
    // Without usage figures the whole section goes, and the return keeps the lines below from
    // reading an empty optional.
    storage_->setVisible(usage.has_value());
    if (!usage)
        return;
    messages_->setText(MailUsageText::messagesText(*usage));
    using_->setText(MailUsageText::usingText(*usage));
    auto* rows = qobject_cast<QFormLayout*>(bar_->parentWidget()->layout());
    rows->setRowVisible(bar_, MailUsageText::showsBar(*usage));
    // Scales the fraction to the bar's range: 0.374 becomes 374 of 1000.
    bar_->setValue(qRound(MailUsageText::barFraction(*usage) * bar_->maximum()));
    // Works on a copy of the bar's own palette, so other widgets keep their colours. It is set on
    // each update, so the bar turns back from red to the accent once the mailbox is no longer
    // full.
    QPalette tint = bar_->palette();
    tint.setColor(QPalette::Highlight,
        namedColor(MailUsageText::isFull(*usage) ? NamedColor::red : NamedColor::accent, tint));
    bar_->setPalette(tint);
    storageFooter_->setVisible(MailUsageText::footerText(*usage).has_value());
}

void EmailSettingsSheet::updateKeepCopy()
{
    auto* rows = qobject_cast<QFormLayout*>(keepCopy_->parentWidget()->layout());
    // Only the row is hidden; forwardOnly_ keeps its value, so clearing the address and typing
    // another does not lose the choice.
    rows->setRowVisible(keepCopy_, !forwardField_->text().isEmpty());
}

void EmailSettingsSheet::copyAddress()
{
    // Leaving before the clear keeps what the user had on the clipboard when there is no address
    // to copy.
    if (!session_ || session_->emailSettingsAddress().isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(session_->emailSettingsAddress());
}

void EmailSettingsSheet::save()
{
    // The text goes to the session as typed, and an empty field is passed on as an empty address.
    // The dialog is accepted even without a session, so the button still closes it.
    if (session_)
        session_->saveEmailSettings(forwardField_->text(), forwardOnly_);
    accept();
}

} // namespace tavren
