/*
 * Builds the report form and hands its answers to a callback. The constructor lays out the
 * excerpt, the reasons, the note and, if the target allows it, the block toggle. Send runs send,
 * which reads the widgets as they stand, calls onSend_ and accepts the dialog, while Cancel goes
 * straight to reject. A reason's place in reasons() is also its button's id in the group, and
 * reason and setReason rely on that match.
 */
#include "boardsession/ui/ReportSheet.h"

#include "platform/ui/SecondaryLabel.h"
#include "platform/ui/TextStyle.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

const QList<ReportSheet::Reason>& ReportSheet::reasons()
{
    static const QList<Reason> list {
        { u"harassment"_s, u"Harassment or bullying"_s },
        { u"hate"_s, u"Hate speech"_s },
        { u"sexual"_s, u"Sexual content"_s },
        { u"violence"_s, u"Violence or threats"_s },
        { u"spam"_s, u"Spam"_s },
        { u"other"_s, u"Something else"_s },
    };
    return list;
}

// Looks for the fourth line feed and cuts there: five lines "a" to "e" give "a" to "d" and the
// ellipsis, while text with three line feeds or fewer comes back whole.
QString ReportSheet::excerptShown(const QString& text)
{
    qsizetype end = -1;
    for (int line = 0; line < excerptLineLimit; ++line) {
        end = text.indexOf(u'\n', end + 1);
        if (end < 0)
            return text;
    }
    return text.left(end) + u"…"_s;
}

// Members are set up in the order the class declares them, so target_ is filled before excerpt_
// reads it. The parameter itself has been moved from by then.
ReportSheet::ReportSheet(ReportTarget target, OnSend onSend, QWidget* parent)
    : QDialog(parent)
    , target_(std::move(target))
    , onSend_(std::move(onSend))
    , reasons_(new QButtonGroup(this))
    , note_(new QPlainTextEdit(this))
    , excerpt_(secondaryLabel(excerptShown(target_.excerpt), this))
{
    setWindowTitle(u"Report"_s);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(minimumSheetSize);
    auto* layout = new QVBoxLayout(this);

    auto* from = new QGroupBox(u"From "_s + target_.name, this);
    auto* fromLayout = new QVBoxLayout(from);
    // Long lines wrap; the height still stops at four lines.
    excerpt_->setTextFormat(Qt::PlainText);
    excerpt_->setMaximumHeight(excerpt_->fontMetrics().lineSpacing() * excerptLineLimit);
    excerpt_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    fromLayout->addWidget(excerpt_);
    layout->addWidget(from);

    auto* why = new QGroupBox(u"Why are you reporting it?"_s, this);
    auto* whyLayout = new QVBoxLayout(why);
    for (int i = 0; i < reasons().size(); ++i) {
        auto* button = new QRadioButton(reasons().at(i).label, why);
        button->setProperty("reason", reasons().at(i).value);
        reasons_->addButton(button, i);
        whyLayout->addWidget(button);
    }
    // A QButtonGroup is exclusive by default, so with one button checked here the user can change
    // the choice but not clear it.
    reasons_->button(0)->setChecked(true);
    layout->addWidget(why);

    auto* more = new QGroupBox(this);
    auto* moreLayout = new QVBoxLayout(more);
    note_->setPlaceholderText(u"Anything the sysop should know (optional)"_s);
    note_->setTabChangesFocus(true);
    connect(note_->document(), &QTextDocument::contentsChanged, this, &ReportSheet::fitNoteHeight);
    moreLayout->addWidget(note_);
    if (target_.canBlock) {
        alsoBlock_ = new QCheckBox(u"Also block "_s + target_.name, more);
        alsoBlock_->setChecked(true);
        moreLayout->addWidget(alsoBlock_);
    }
    layout->addWidget(more);
    auto* footer = secondaryLabel(u"The board's sysop sees your report and what was said. "_s + target_.name
            + u" isn't told who reported it."_s,
        this);
    footer->setFont(textStyleFont(TextStyle::footnote, font()));
    layout->addWidget(footer);
    layout->addStretch();

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* sendButton = buttons->addButton(u"Send"_s, QDialogButtonBox::AcceptRole);
    sendButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The box's accepted signal is left unconnected: send calls accept itself once the callback
    // has run.
    connect(sendButton, &QPushButton::clicked, this, &ReportSheet::send);
    layout->addWidget(buttons);
    fitNoteHeight();
}

QString ReportSheet::reason() const
{
    const int index = reasons_->checkedId();
    return index >= 0 ? reasons().at(index).value : reasons().front().value;
}

// An unknown value matches no row and leaves the choice as it was.
void ReportSheet::setReason(const QString& value)
{
    for (int i = 0; i < reasons().size(); ++i) {
        if (reasons().at(i).value == value)
            reasons_->button(i)->setChecked(true);
    }
}

void ReportSheet::send()
{
    if (sent_)
        return;
    // Set before the callback, so a second click or a call from inside onSend_ ends at the test
    // above.
    sent_ = true;
    const bool alsoBlock = target_.canBlock && alsoBlock_ && alsoBlock_->isChecked();
    if (onSend_)
        onSend_(reason(), note_->toPlainText().trimmed(), alsoBlock);
    accept();
}

// Fits the note to its text between the two limits: an empty note counts one line and gets 2,
// three lines get 3, nine get 4.
void ReportSheet::fitNoteHeight()
{
    // The plain-text layout measures its height in wrapped lines.
    const int laidOut = int(note_->document()->documentLayout()->documentSize().height());
    const int lines = std::clamp(
        std::max(laidOut, int(note_->document()->blockCount())), noteMinimumLines, noteMaximumLines);
    const QMargins margins = note_->contentsMargins();
    // The fixed height covers the whole widget, so the frame and the margins at top and bottom are
    // added to the text lines.
    const int frame = 2 * note_->frameWidth() + margins.top() + margins.bottom()
        + 2 * int(note_->document()->documentMargin());
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * lines + frame);
}

} // namespace tavren
