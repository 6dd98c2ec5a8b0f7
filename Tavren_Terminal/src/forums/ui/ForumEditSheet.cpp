/*
 * Builds the dialog for editing a message and carries its text between the editor and the view
 * model. The editor is filled from the model's edit text; each change by the user is written back
 * there and decides whether Save is enabled. The button, the editor's own submit key and a
 * shortcut all end in save(), which closes the dialog only when the model reports success.
 */
#include "forums/ui/ForumEditSheet.h"

#include "forums/ForumsViewModel.h"
#include "forums/ui/ANSIComposerController.h"
#include "forums/ui/ANSIComposerToolbar.h"
#include "forums/ui/ComposerTextView.h"
#include "forums/ui/ForumComposerFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ForumEditSheet::ForumEditSheet(ForumsViewModel& model, QWidget* parent)
    : QDialog(parent)
    , model_(model)
    , controller_(new ANSIComposerController(this))
{
    setObjectName(u"forumEditSheet"_s);
    setWindowTitle(u"Edit Message"_s);
    setMinimumSize(480, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* title = new QLabel(u"Edit Message"_s);
    QFont headline = font();
    headline.setBold(true);
    title->setFont(headline);
    layout->addWidget(title);

    lossNote_ = new QLabel(QString::fromUtf8(ForumsViewModel::keepsOnlyColoursText));
    lossNote_->setObjectName(u"editLossNote"_s);
    lossNote_->setWordWrap(true);
    lossNote_->setForegroundRole(QPalette::PlaceholderText);
    lossNote_->setVisible(model_.editLosesCodes());
    layout->addWidget(lossNote_);

    layout->addWidget(new ANSIComposerToolbar(*controller_, QString::fromUtf8(saveHint)));

    editor_ = new ComposerTextView;
    editor_->setObjectName(u"editEditor"_s);
    controller_->setTextView(editor_);
    editor_->setANSIText(model_.editText);
    editor_->onSubmit = [this] { save(); };
    // save_ is still null here. The handler may run only once the button below exists, which holds
    // because loading a text is not a change of the user's.
    connect(editor_, &ComposerTextView::ansiTextChanged, this, [this](const QString& ansi) {
        model_.editText = ansi;
        save_->setEnabled(model_.saveEnabled());
    });
    auto* frame = new ForumComposerFrame(editor_);
    frame->setMinimumHeight(minimumEditorHeight);
    layout->addWidget(frame, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    auto* cancel = new QPushButton(u"Cancel"_s);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    footer->addWidget(cancel);
    save_ = new QPushButton(u"Save"_s);
    save_->setObjectName(u"saveEdit"_s);
    save_->setDefault(true);
    save_->setEnabled(model_.saveEnabled());
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    footer->addWidget(save_);
    layout->addLayout(footer);
    // Covers the key while focus is elsewhere in the dialog, where the editor's onSubmit is not
    // reached.
    auto* submit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    connect(submit, &QShortcut::activated, this, [this] { save(); });
    editor_->setFocus(Qt::OtherFocusReason);
}

void ForumEditSheet::save()
{
    // A refused save leaves the dialog open with the text still in the editor.
    if (model_.saveEdit())
        accept();
}

} // namespace tavren
