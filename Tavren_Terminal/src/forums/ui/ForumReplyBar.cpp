/*
 * Shows the reply composer under a thread as a view of the model's reply state. Typing stores the
 * text in the model first, and refresh() then copies target, placeholder, text and send state from
 * the model to the widgets. Because refresh() also runs on each change of the model and on several
 * session signals, the model's text is the one that counts. Sending, by key or button, goes
 * through the model's sendReply().
 */
#include "forums/ui/ForumReplyBar.h"

#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"
#include "forums/ui/ANSIComposerController.h"
#include "forums/ui/ANSIComposerToolbar.h"
#include "forums/ui/ComposerTextView.h"
#include "forums/ui/ForumComposerFrame.h"
#include "platform/ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ForumReplyBar::ForumReplyBar(ForumsViewModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , controller_(new ANSIComposerController(this))
{
    setObjectName(u"forumReplyBar"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);

    replyingLine_ = new QWidget;
    auto* line = new QHBoxLayout(replyingLine_);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    QFont caption = font();
    // The factor applies to the point size: a 10 point font gives a 8.5 point caption.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    replyingLabel_ = new QLabel;
    replyingLabel_->setObjectName(u"replyingLabel"_s);
    replyingLabel_->setFont(caption);
    replyingLabel_->setForegroundRole(QPalette::Highlight);
    replyingQuote_ = new QLabel;
    replyingQuote_->setObjectName(u"replyingQuote"_s);
    replyingQuote_->setFont(caption);
    replyingQuote_->setForegroundRole(QPalette::PlaceholderText);
    // The quote comes from a message, and a label left to detect the format could take markup in
    // it for rich text.
    replyingQuote_->setTextFormat(Qt::PlainText);
    auto* clear = new QToolButton;
    clear->setObjectName(u"replyToThread"_s);
    clear->setIcon(symbolIcon(u"xmark.circle.fill"_s));
    clear->setAutoRaise(true);
    clear->setToolTip(u"Reply to the thread instead"_s);
    connect(clear, &QToolButton::clicked, this, [this] {
        // Without a target the reply goes to the thread; the refresh() after it hides the replying
        // line.
        model_.setReplyTarget(std::nullopt);
        refresh();
    });
    line->addWidget(replyingLabel_);
    line->addWidget(replyingQuote_, 1);
    line->addWidget(clear);
    layout->addWidget(replyingLine_);

    toolbar_ = new ANSIComposerToolbar(*controller_, QString::fromUtf8(sendHint));
    layout->addWidget(toolbar_);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    editor_ = new ComposerTextView;
    editor_->setObjectName(u"replyEditor"_s);
    // The controller was handed to the toolbar before the editor existed, and this joins the two.
    controller_->setTextView(editor_);
    editor_->onSubmit = [this] { model_.sendReply(); };
    connect(editor_, &ComposerTextView::ansiTextChanged, this, [this](const QString& ansi) {
        // The model must have the new text before it is asked whether sending is allowed. Text
        // that reached only the editor would be overwritten by the next refresh().
        model_.setReplyText(ansi);
        // send_ is created further down and read only when the text changes, so nothing may change
        // the editor's text before that; the first refresh() therefore comes last in the
        // constructor.
        send_->setEnabled(model_.replySendEnabled());
    });
    auto* frame = new ForumComposerFrame(editor_);
    frame->setFixedHeight(editorHeight);
    row->addWidget(frame, 1);
    send_ = new QToolButton;
    send_->setObjectName(u"sendReply"_s);
    // Our own drawing, in the palette's text colour of the moment: the theme's full-colour "mail-send" is
    // missing from some themes, which then show an unrelated picture.
    send_->setIcon(symbolIcon(u"paperplane"_s));
    send_->setToolTip(u"Send"_s);
    connect(send_, &QToolButton::clicked, this, [this] { model_.sendReply(); });
    row->addWidget(send_, 0, Qt::AlignBottom);
    layout->addLayout(row);

    ForumsSession& session = model_.session();
    // The signals in the braces must share one pointer type; each of them can change the target,
    // the draft or the send state.
    for (auto signal : { &ForumsSession::isPostingChanged, &ForumsSession::connectionStateChanged,
             &ForumsSession::selectedForumChanged, &ForumsSession::conferencesChanged,
             &ForumsSession::openThreadChanged })
        connect(&session, signal, this, [this] { refresh(); });
    connect(&model_, &ForumsViewModel::changed, this, [this] { refresh(); });
    refresh();
}

void ForumReplyBar::refresh()
{
    const std::optional<ForumMessage>& target = model_.replyTarget();
    // With no target the line is hidden and its labels keep their old text, which is replaced
    // before the line is filled for another message.
    replyingLine_->setVisible(target.has_value());
    if (target) {
        replyingLabel_->setText(u"\u21A9 "_s + ForumsViewModel::replyingLabel(*target));
        replyingQuote_->setText(ForumsViewModel::replyingQuote(*target));
    }
    editor_->setPlaceholderText(model_.replyPlaceholder());
    // A draft restored, or the field emptied after sending, comes back into the composer.
    editor_->setANSIText(model_.replyText());
    // Asked anew here because posting, the connection or the forum may have changed while the text
    // stayed the same.
    send_->setEnabled(model_.replySendEnabled());
}

} // namespace tavren
