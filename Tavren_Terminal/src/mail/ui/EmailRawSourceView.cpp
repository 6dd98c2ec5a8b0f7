/*
 * Shows one EmailRawSource through a stack of three pages built once in the constructor: a text
 * editor, a busy indicator and a centred sentence. show() keeps a copy of the content and picks
 * the page from its kind, and shownText() answers from the page on top or from that copy.
 */
#include "mail/ui/EmailRawSourceView.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavren {

EmailRawSourceView::EmailRawSourceView(QWidget* parent)
    : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setFrameShape(QFrame::NoFrame);
    stack_->addWidget(text_);

    loading_ = new QWidget(this);
    auto* loadingLayout = new QVBoxLayout(loading_);
    loadingLayout->addStretch();
    auto* bar = new QProgressBar(loading_);
    // A minimum and maximum both of 0 make Qt draw a busy bar that runs without any measure of
    // progress.
    bar->setRange(0, 0);
    bar->setMaximumWidth(160);
    bar->setTextVisible(false);
    loadingLayout->addWidget(bar, 0, Qt::AlignHCenter);
    auto* loadingLabel = new QLabel(QString::fromLatin1(EmailRawSource::loadingText), loading_);
    loadingLayout->addWidget(loadingLabel, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    stack_->addWidget(loading_);

    unavailable_ = new QLabel(QString::fromLatin1(EmailRawSource::unavailableText), this);
    unavailable_->setAlignment(Qt::AlignCenter);
    unavailable_->setForegroundRole(QPalette::PlaceholderText);
    stack_->addWidget(unavailable_);
}

void EmailRawSourceView::show(const EmailRawSource& content, double fontSize)
{
    // The font comes before the equality check below, so that a new size reaches the text even
    // when the content is unchanged.
    if (fontSize != fontSize_) {
        fontSize_ = fontSize;
        QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        mono.setPointSizeF(fontSize);
        text_->setFont(mono);
    }
    // Setting the same text again would reset the reader's selection and scroll position, so equal
    // content leaves the page alone.
    if (content == content_ && stack_->currentWidget() != nullptr)
        return;
    content_ = content;
    switch (content.kind) {
    case EmailRawSource::Kind::source:
    case EmailRawSource::Kind::headers:
        text_->setPlainText(content.text);
        stack_->setCurrentWidget(text_);
        break;
    case EmailRawSource::Kind::loading:
        stack_->setCurrentWidget(loading_);
        break;
    case EmailRawSource::Kind::unavailable:
        stack_->setCurrentWidget(unavailable_);
        break;
    }
}

QString EmailRawSourceView::shownText() const
{
    return stack_->currentWidget() == text_ ? text_->toPlainText() : content_.text;
}

} // namespace tavren
