/*
 * Shows the form for a new thread and keeps it in step with the view-model. What the user types
 * goes straight into the model's newSubject and newBody, after which refresh() reads back the
 * title and whether posting is allowed. begin() works the other way, loading the model's subject
 * and body into the fields. Cancel and post, by button or by key, end in calls to the model, and
 * changes of the session lead back to refresh().
 */
#include "forums/ui/ForumNewThreadComposer.h"

#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"
#include "forums/ui/ANSIComposerController.h"
#include "forums/ui/ANSIComposerToolbar.h"
#include "forums/ui/ComposerTextView.h"
#include "forums/ui/ForumComposerFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ForumNewThreadComposer::ForumNewThreadComposer(ForumsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , controller_(new ANSIComposerController(this))
{
    setObjectName(u"newThreadComposer"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    title_ = new QLabel;
    title_->setObjectName(u"newThreadTitle"_s);
    QFont headline = font();
    headline.setBold(true);
    title_->setFont(headline);
    header->addWidget(title_);
    header->addStretch(1);
    cancel_ = new QPushButton(u"Cancel"_s);
    cancel_->setObjectName(u"cancelNewThread"_s);
    connect(cancel_, &QPushButton::clicked, this, [this] { model_.setComposingNewThread(false); });
    header->addWidget(cancel_);
    layout->addLayout(header);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works only while the focus is in this form or a child of it, so Escape
    // elsewhere in the window keeps its own meaning.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { model_.setComposingNewThread(false); });

    subject_ = new QLineEdit;
    subject_->setObjectName(u"newThreadSubject"_s);
    subject_->setPlaceholderText(u"Subject"_s);
    // textEdited reports the user's own edits and not setText(), so begin() can fill the field
    // without writing back to the model.
    connect(subject_, &QLineEdit::textEdited, this, [this](const QString& text) {
        model_.newSubject = text;
        refresh();
    });
    connect(subject_, &QLineEdit::returnPressed, this, [this] { controller_->focus(); });
    layout->addWidget(subject_);

    // The toolbar needs only the controller here; setTextView() below gives the controller the
    // editor to act on.
    layout->addWidget(new ANSIComposerToolbar(*controller_, QString::fromUtf8(postHint)));

    body_ = new ComposerTextView;
    body_->setObjectName(u"newThreadBody"_s);
    body_->setPlaceholderText(u"Message\u2026"_s);
    controller_->setTextView(body_);
    body_->onSubmit = [this] { model_.postNewThread(); };
    connect(body_, &ComposerTextView::ansiTextChanged, this, [this](const QString& ansi) {
        model_.newBody = ansi;
        refresh();
    });
    layout->addWidget(new ForumComposerFrame(body_), 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    post_ = new QPushButton(u"Post"_s);
    post_->setObjectName(u"postNewThread"_s);
    post_->setDefault(true);
    connect(post_, &QPushButton::clicked, this, [this] { model_.postNewThread(); });
    footer->addWidget(post_);
    layout->addLayout(footer);
    // Covers the moments when the focus is outside the editor, such as in the subject; the editor
    // itself posts through onSubmit.
    auto* submit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    submit->setContext(Qt::WidgetWithChildrenShortcut);
    connect(submit, &QShortcut::activated, this, [this] { model_.postNewThread(); });

    ForumsSession& session = model_.session();
    // The braced list needs signals of one pointer type, so a signal with parameters must get its
    // own connect().
    for (auto signal : { &ForumsSession::isPostingChanged, &ForumsSession::connectionStateChanged,
             &ForumsSession::selectedForumChanged, &ForumsSession::conferencesChanged })
        connect(&session, signal, this, [this] { refresh(); });
    refresh();
}

void ForumNewThreadComposer::begin()
{
    subject_->setText(model_.newSubject);
    body_->setANSIText(model_.newBody);
    // Filling the subject emits no textEdited, so the title and the Post button are brought up to
    // date here.
    refresh();
    subject_->setFocus(Qt::OtherFocusReason);
}

void ForumNewThreadComposer::refresh()
{
    // Leaves both text fields alone, so it can run at each keystroke without disturbing the
    // cursor.
    title_->setText(model_.newThreadTitle());
    post_->setEnabled(model_.postEnabled());
}

} // namespace tavren
