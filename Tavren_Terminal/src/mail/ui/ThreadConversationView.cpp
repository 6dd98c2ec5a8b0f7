/*
 * Shows a whole conversation as one web page under a header, and hands a reply or forward of its
 * last message to the compose callback. A new list of messages, or a change of the text size or
 * forced light setting, leads to `refresh`, which brings header, remote content bar and page into
 * line with `emails_`. The page view decides for itself whether new content needs a load;
 * `pageKey_` adds a reload when the set of messages changed but the view saw no difference.
 * Consent to remote content is kept by message id in `remoteAllowedIds_` and has to reach the page
 * view before a load starts, since it acts only on the next one.
 */
#include "mail/ui/ThreadConversationView.h"

#include "mail/ComposeBuilders.h"
#include "mail/EmailPageTemplate.h"
#include "mail/MailDateText.h"
#include "mail/MailSession.h"
#include "mail/ThreadConversationHTML.h"
#include "mail/ui/EmailDetailView.h"
#include "mail/ui/MailHTMLView.h"
#include "mail/ui/RemoteContentBar.h"
#include "mail/ui/WebViews.h"
#include "platform/Defaults.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The icon takes the parent's highlight colour at the moment of the call, so the parent needs its
// palette by then.
QToolButton* composeButton(QWidget* parent, const QString& title, const QString& symbol)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setText(title);
    button->setIcon(symbolIcon(symbol, parent->palette().color(QPalette::Highlight)));
    QFont caption = button->font();
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    button->setFont(caption);
    button->setStyleSheet(u"QToolButton { color: palette(highlight); }"_s);
    return button;
}

} // namespace

ThreadConversationView::ThreadConversationView(MailSession& session, Defaults& defaults,
    std::function<void(const ComposeEmailState&)> onCompose, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , defaults_(defaults)
    , onCompose_(std::move(onCompose))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header_);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    headerLayout->setContentsMargins(padding, padding, padding, padding);
    headerLayout->setSpacing(4);
    auto* firstRow = new QHBoxLayout;
    subject_ = new QLabel(header_);
    // The subject comes from a message; as plain text, a subject such as "<b>Hi</b>" shows its
    // tags instead of being rendered as markup.
    subject_->setTextFormat(Qt::PlainText);
    subject_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    subject_->setWordWrap(true);
    QFont title = subject_->font();
    title.setPointSizeF(title.pointSizeF() * 1.55);
    title.setBold(true);
    subject_->setFont(title);
    firstRow->addWidget(subject_, 1, Qt::AlignVCenter);
    count_ = new QLabel(header_);
    count_->setForegroundRole(QPalette::PlaceholderText);
    QFont subheadline = count_->font();
    subheadline.setPointSizeF(subheadline.pointSizeF() * 0.95);
    count_->setFont(subheadline);
    firstRow->addWidget(count_, 0, Qt::AlignVCenter);
    headerLayout->addLayout(firstRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    replyButton_ = composeButton(header_, u"Reply"_s, u"arrowshape.turn.up.left"_s);
    replyAllButton_ = composeButton(header_, u"Reply All"_s, u"arrowshape.turn.up.left.2"_s);
    forwardButton_ = composeButton(header_, u"Forward"_s, u"arrowshape.turn.up.right"_s);
    buttons->addWidget(replyButton_);
    buttons->addWidget(replyAllButton_);
    buttons->addWidget(forwardButton_);
    buttons->addStretch();
    headerLayout->addLayout(buttons);
    layout->addWidget(header_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider_ = divider;
    layout->addWidget(divider);

    remoteBar_ = new RemoteContentBar(this);
    layout->addWidget(remoteBar_);
    html_ = WebViews::makeHTMLView(this);
    // Set before the `refresh` that ends the constructor, so the first load already knows the
    // board's host.
    html_->setAddressCheck(session_.favorite().host);
    layout->addWidget(html_, 1);
    // The signal comes from a page load, so the state is checked again here: with no messages, or
    // once the user has agreed, the bar stays down.
    connect(html_, &MailHTMLView::remoteContentBlocked, this, [this] {
        if (!emails_.isEmpty() && !remoteAllowed() && html_->hasBlockedRemoteContent())
            remoteBar_->show();
    });
    connect(remoteBar_, &RemoteContentBar::loadRequested, this, &ThreadConversationView::loadRemoteContent);

    connect(replyButton_, &QToolButton::clicked, this, &ThreadConversationView::reply);
    connect(replyAllButton_, &QToolButton::clicked, this, &ThreadConversationView::replyAll);
    connect(forwardButton_, &QToolButton::clicked, this, &ThreadConversationView::forward);
    connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(EmailDetailView::fontSizeKey)
            || key == QLatin1String(EmailDetailView::forceLightKey))
            refresh();
    });
    // With no messages yet, this hides the header, the divider and the bar.
    refresh();
}

ThreadConversationView::~ThreadConversationView() = default;

double ThreadConversationView::fontSize() const
{
    // A missing or unreadable value leaves `ok` false, and zero or less is refused too: "16" gives
    // 16, while "abc" and "-3" give the default size.
    bool ok = false;
    const double size = defaults_.value(QLatin1String(EmailDetailView::fontSizeKey)).toDouble(&ok);
    return ok && size > 0 ? size : EmailDetailView::defaultFontSize;
}

bool ThreadConversationView::forceLightBackground() const
{
    // An unset value counts as true, so the light background is forced until the setting says
    // otherwise.
    const QVariant value = defaults_.value(QLatin1String(EmailDetailView::forceLightKey));
    return value.isValid() ? value.toBool() : true;
}

void ThreadConversationView::showEmails(const QList<ClientEmailDetail>& emails)
{
    // The same messages again cost no refresh, so the page isn't disturbed.
    if (emails == emails_ && !pageKey_.isEmpty())
        return;
    emails_ = emails;
    refresh();
}

QString ThreadConversationView::pageHTML() const
{
    return conversationStyle(forceLightBackground()) + conversationHTML(emails_, mailDateTimeText);
}

void ThreadConversationView::refresh()
{
    const bool hasEmails = !emails_.isEmpty();
    header_->setVisible(hasEmails);
    divider_->setVisible(hasEmails);
    if (hasEmails) {
        subject_->setText(emails_.first().subject);
        count_->setText(conversationCountText(emails_.size()));
    }
    QList<qint64> ids;
    ids.reserve(emails_.size());
    for (const ClientEmailDetail& email : emails_)
        ids.append(email.id);
    // Must come before `setContent`, which may start the load that this policy is for.
    applyRemoteContentPolicy();
    // Asking the view keeps the bar up through a refresh that only zooms: no load runs then, so
    // `remoteContentBlocked` would not come again to show it.
    if (!remoteAllowed() && html_->hasBlockedRemoteContent())
        remoteBar_->show();
    else
        remoteBar_->hide();
    // Compared below to tell whether `setContent` loaded by itself: from 4 to 5 it did, and a
    // reload would load the page twice; still 4 with a new key, the reload is needed.
    const int loads = html_->loadCount();
    html_->setContent(pageHTML(), fontSize(), forceLightBackground());
    // Another set of messages is another page even when its HTML is the same.
    const QString key = threadPageKey(ids, forceLightBackground());
    // The exchange stands first so that `pageKey_` takes the new key even when no reload follows;
    // behind the load count it would be skipped after a load and keep the old key.
    if (key != std::exchange(pageKey_, key) && html_->loadCount() == loads)
        html_->reload();
}

// Asked for once, the conversation's messages keep it; a message that joins the conversation asks again.
bool ThreadConversationView::remoteAllowed() const
{
    // With 1 and 2 agreed to, a conversation of 1, 2 and 3 gives false, and one of 2 alone gives
    // true. An empty conversation passes the loop and is refused by the last line.
    for (const ClientEmailDetail& email : emails_)
        if (!remoteAllowedIds_.contains(email.id))
            return false;
    return !emails_.isEmpty();
}

void ThreadConversationView::applyRemoteContentPolicy()
{
    // Gathered from every message in the conversation, as they share one page; attachments without
    // an address are passed over.
    QList<QUrl> own;
    for (const ClientEmailDetail& email : emails_)
        for (const ClientEmailAttachment& attachment : email.attachments)
            if (attachment.url)
                own.append(*attachment.url);
    html_->setRemoteContent(remoteAllowed(), own);
}

void ThreadConversationView::loadRemoteContent()
{
    // The ids go in first, because the policy reads them through `remoteAllowed`. The reload is
    // explicit, as the HTML is unchanged and the policy alone loads nothing.
    for (const ClientEmailDetail& email : emails_)
        remoteAllowedIds_.insert(email.id);
    remoteBar_->hide();
    applyRemoteContentPolicy();
    html_->reload();
}

void ThreadConversationView::reply()
{
    // Calling an empty `std::function` throws, and `last()` needs a non-empty list, so both are
    // checked first.
    if (!emails_.isEmpty() && onCompose_)
        onCompose_(makeReply(emails_.last()));
}

void ThreadConversationView::replyAll()
{
    if (!emails_.isEmpty() && onCompose_)
        onCompose_(makeReplyAll(emails_.last(), session_.ownAddresses()));
}

void ThreadConversationView::forward()
{
    if (!emails_.isEmpty() && onCompose_)
        onCompose_(makeForward(emails_.last()));
}

} // namespace tavren
