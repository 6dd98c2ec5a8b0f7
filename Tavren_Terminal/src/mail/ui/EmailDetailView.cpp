/*
 * Keeps one message and the state of its reader, and writes both into a header, a row of
 * attachment chips and a stack of two pages, formatted and raw. showEmail compares the new message
 * with the old, stores it, then calls the refresh methods. Clicks, setting changes and session
 * signals alter one piece of state and go through the same refresh methods. refreshHeader,
 * refreshChips, prefetchRawSource and applyRemoteContentPolicy read email_ unchecked, so a message
 * must be stored before they run. The session's raw source may belong to another message, so its
 * id is compared with the shown one before it counts.
 */
#include "mail/ui/EmailDetailView.h"

#include "mail/AttachmentChip.h"
#include "mail/AttachmentDownload.h"
#include "mail/EmailBodyHTML.h"
#include "mail/EmailPageTemplate.h"
#include "mail/EmailRawSource.h"
#include "mail/MailDateText.h"
#include "mail/MailSession.h"
#include "mail/MailShownText.h"
#include "mail/ui/EmailRawSourceView.h"
#include "mail/ui/MailHTMLView.h"
#include "mail/ui/RemoteContentBar.h"
#include "mail/ui/WebViews.h"
#include "platform/Defaults.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/Symbols.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* selectableLabel(QWidget* parent, qreal scale, bool bold = false)
{
    auto* label = new QLabel(parent);
    // Subjects and names come from outside: as plain text, a subject with tags in it shows the
    // tags instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QToolButton* plainButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// A label with a symbol in front: a row of two labels.
QWidget* symbolRow(QWidget* parent, const QString& symbol, QLabel* text, const QColor& color)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* icon = new QLabel(row);
    // The icon is as high as a line of the text, so the label needs its final font before it comes
    // here.
    const int size = text->fontMetrics().height();
    icon->setPixmap(symbolIcon(symbol, color).pixmap(size, size));
    layout->addWidget(icon);
    // The layout moves the label into the row, so hiding the row hides symbol and text together.
    layout->addWidget(text, 1);
    return row;
}

constexpr qreal title2Scale = 1.55;
constexpr qreal subheadlineScale = 0.95;

} // namespace

EmailDetailView::EmailDetailView(MailSession& session, Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , defaults_(defaults)
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    const int padding = style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
    headerLayout->setContentsMargins(padding, padding, padding, padding);
    headerLayout->setSpacing(6);

    auto* subjectRow = new QHBoxLayout;
    subject_ = selectableLabel(header, title2Scale, true);
    subject_->setWordWrap(true);
    subjectRow->addWidget(subject_, 1, Qt::AlignTop);
    backgroundButton_ = plainButton(header);
    rawButton_ = plainButton(header);
    subjectRow->addWidget(backgroundButton_, 0, Qt::AlignTop);
    subjectRow->addWidget(rawButton_, 0, Qt::AlignTop);
    headerLayout->addLayout(subjectRow);

    auto* senderRow = new QHBoxLayout;
    sender_ = selectableLabel(header, subheadlineScale);
    senderRow->addWidget(symbolRow(header, u"person"_s, sender_, palette().color(QPalette::WindowText)), 1);
    date_ = selectableLabel(header, subheadlineScale);
    date_->setForegroundRole(QPalette::PlaceholderText);
    senderRow->addWidget(date_, 0, Qt::AlignVCenter);
    headerLayout->addLayout(senderRow);

    recipient_ = selectableLabel(header, subheadlineScale);
    recipient_->setForegroundRole(QPalette::PlaceholderText);
    recipientRow_ = symbolRow(header, u"arrow.right"_s, recipient_, secondary);
    headerLayout->addWidget(recipientRow_);

    chipScroll_ = new QScrollArea(header);
    chipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll_->setFrameShape(QFrame::NoFrame);
    chipScroll_->setWidgetResizable(true);
    auto* chipHolder = new QWidget(chipScroll_);
    chipRow_ = new QHBoxLayout(chipHolder);
    chipRow_->setContentsMargins(0, 4, 0, 0);
    chipRow_->setSpacing(8);
    // This stretch stays the last item: refreshChips inserts its chips in front of it, which keeps
    // them at the left.
    chipRow_->addStretch();
    chipScroll_->setWidget(chipHolder);
    headerLayout->addWidget(chipScroll_);

    notice_ = new QLabel(header);
    notice_->setWordWrap(true);
    notice_->setForegroundRole(QPalette::PlaceholderText);
    notice_->hide();
    headerLayout->addWidget(notice_);
    layout->addWidget(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);

    // Above the message, so that the user sees why pictures are missing before reading on.
    remoteBar_ = new RemoteContentBar(this);
    layout->addWidget(remoteBar_);

    content_ = new QStackedWidget(this);
    html_ = WebViews::makeHTMLView(content_);
    raw_ = new EmailRawSourceView(content_);
    content_->addWidget(html_);
    content_->addWidget(raw_);
    layout->addWidget(content_, 1);

    html_->setAddressCheck(session_.favorite().host);
    connect(html_, &MailHTMLView::remoteContentBlocked, this, &EmailDetailView::remoteContentBlocked);
    connect(remoteBar_, &RemoteContentBar::loadRequested, this, &EmailDetailView::loadRemoteContent);
    connect(backgroundButton_, &QToolButton::clicked, this, &EmailDetailView::toggleBackground);
    connect(rawButton_, &QToolButton::clicked, this, &EmailDetailView::toggleRawSource);
    // toggleBackground relies on this connection: it only stores the setting, and the refresh
    // comes back through here.
    connect(&defaults_, &Defaults::changed, this, &EmailDetailView::settingChanged);
    connect(&session_, &MailSession::rawSourceChanged, this, &EmailDetailView::refreshContent);
    // With this view as context, the connection ends when the view is destroyed, though the sender
    // is shared by the application.
    connect(&AppEvents::shared(), &AppEvents::posted, this, [this](const QString& name) {
        if (name == QLatin1String(AppEvents::showRawSource) && email_ && isVisible())
            toggleRawSource();
    });
    // There is no message yet, so this hides the raw button and gives the background button its
    // first icon.
    refreshButtons();
    recipientRow_->hide();
    chipScroll_->hide();
}

EmailDetailView::~EmailDetailView() = default;

// A missing, unreadable, zero or negative setting gives the default: 16 stays 16, while 0 or a
// word gives 14.
double EmailDetailView::fontSize() const
{
    bool ok = false;
    const double size = defaults_.value(QLatin1String(fontSizeKey)).toDouble(&ok);
    return ok && size > 0 ? size : defaultFontSize;
}

// An unset value counts as true, so pages are light until the user chooses otherwise.
bool EmailDetailView::forceLightBackground() const
{
    const QVariant value = defaults_.value(QLatin1String(forceLightKey));
    return value.isValid() ? value.toBool() : true;
}

// Read when a chip is built: chips already in the row keep the services they were given.
void EmailDetailView::setChipServices(AttachmentChipView::Services services)
{
    chipServices_ = std::move(services);
}

AttachmentChipView::Services EmailDetailView::chipServices() const
{
    if (chipServices_)
        return *chipServices_;
    AttachmentChipView::Services services;
    services.boardHost = session_.favorite().host;
    return services;
}

QList<AttachmentChipView*> EmailDetailView::chips() const
{
    QList<AttachmentChipView*> out;
    // A chip may have been deleted elsewhere; its guarded pointer is then null and is left out.
    for (const QPointer<AttachmentChipView>& chip : chips_)
        if (chip)
            out.append(chip);
    return out;
}

void EmailDetailView::showEmail(const ClientEmailDetail& email)
{
    // These comparisons need the old message, so they come before email_ is overwritten. If the
    // same id arrives with only a new subject, the page is formatted again, but the raw view and
    // the chips stay as they are.
    const bool changed = !email_ || email_->id != email.id;
    const bool sameAttachments = email_ && email_->id == email.id && email_->attachments == email.attachments;
    if (!email_ || *email_ != email)
        formatted_ = formattedEmailHTML(email);
    email_ = email;
    // Runs before refreshContent, which may show the remote content bar again for the new message.
    if (changed)
        messageChanged();
    refreshHeader();
    if (!sameAttachments)
        refreshChips();
    refreshButtons();
    refreshContent();
    // On a hidden view this is left to showEvent. appeared_ is never reset, so the prefetch
    // happens once per view; for later messages toggleRawSource asks for the source.
    if (isVisible() && !appeared_) {
        appeared_ = true;
        prefetchRawSource();
    }
}

void EmailDetailView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored by the desktop sends show events too; appeared_ keeps them from fetching
    // again and from resetting the raw view.
    if (!appeared_ && email_) {
        appeared_ = true;
        prefetchRawSource();
    }
}

void EmailDetailView::prefetchRawSource()
{
    // Asked for before the user wants it; the answer arrives through rawSourceChanged, which
    // refreshes the content.
    if (email_->hasRawSource)
        session_.showRawSource(email_->id);
    showRawSource_ = false;
    refreshButtons();
    refreshContent();
}

void EmailDetailView::messageChanged()
{
    showRawSource_ = false;
    notice_->hide();
    remoteBar_->hide();
}

QPushButton* EmailDetailView::loadRemoteContentButton() const
{
    return remoteBar_->loadButton();
}

bool EmailDetailView::remoteAllowedForShownEmail() const
{
    return email_ && remoteAllowedIds_.contains(email_->id);
}

// Hands the view its rules for the shown message: whether remote content may load, and the
// addresses of its own attachments. It has to run before a page load, because requests are decided
// while the page loads.
void EmailDetailView::applyRemoteContentPolicy()
{
    QList<QUrl> own;
    for (const ClientEmailAttachment& attachment : email_->attachments)
        if (attachment.url)
            own.append(*attachment.url);
    html_->setRemoteContent(remoteAllowedForShownEmail(), own);
}

void EmailDetailView::remoteContentBlocked()
{
    // The signal can arrive late, after a switch to the raw view or to another message, so
    // everything is checked again here.
    if (email_ && !showRawSource_ && !remoteAllowedForShownEmail() && html_->hasBlockedRemoteContent())
        remoteBar_->show();
}

void EmailDetailView::loadRemoteContent()
{
    if (!email_)
        return;
    // The id goes in first because applyRemoteContentPolicy looks it up. The reload is needed
    // since the HTML is unchanged, and setting the same content again would fetch nothing.
    remoteAllowedIds_.insert(email_->id);
    remoteBar_->hide();
    applyRemoteContentPolicy();
    html_->reload();
}

void EmailDetailView::toggleRawSource()
{
    if (!email_)
        return;
    const bool ownBytes = session_.rawSourceData() && session_.rawSourceId() == email_->id;
    // The prefetch may still be on its way: one request is enough.
    const bool onItsWay = session_.isLoadingRawSource() && session_.pendingRawSourceId() == email_->id;
    // showRawSource_ still holds the old value here, so a request goes out only on the way to the
    // raw view; the flip must stay below.
    if (!showRawSource_ && email_->hasRawSource && !ownBytes && !onItsWay)
        session_.showRawSource(email_->id);
    showRawSource_ = !showRawSource_;
    refreshButtons();
    refreshContent();
}

void EmailDetailView::toggleBackground()
{
    // An unset value reads as true, so the first click stores false.
    defaults_.setValue(QLatin1String(forceLightKey), !forceLightBackground());
}

void EmailDetailView::settingChanged(const QString& key)
{
    // The background setting changes both the button and the page, the font size only the page or
    // the raw text.
    if (key == QLatin1String(forceLightKey))
        refreshButtons();
    if (key == QLatin1String(fontSizeKey) || key == QLatin1String(forceLightKey))
        refreshContent();
}

void EmailDetailView::refreshHeader()
{
    const ClientEmailDetail& email = *email_;
    // Built from the board's values, which may be made by hand: one more cleaning costs nothing.
    subject_->setText(mailShownText(email.subject));
    // With an outside address the line reads "name <address>", otherwise the name alone; the
    // recipient follows the same pattern.
    sender_->setText(mailShownText(
        email.externalFrom ? email.fromUsername + u" <"_s + *email.externalFrom + u'>' : email.fromUsername));
    date_->setText(mailDateTimeText(email.date));
    recipient_->setText(mailShownText(
        email.externalTo ? email.toUsername + u" <"_s + *email.externalTo + u'>' : email.toUsername));
    recipientRow_->setVisible(email.isExternal);
}

void EmailDetailView::refreshChips()
{
    // Deleting a chip also takes it out of the layout, so only the stretch is left and inserting
    // starts at 0 again.
    for (const QPointer<AttachmentChipView>& chip : chips_)
        delete chip.data();
    chips_.clear();
    // Counts chips, not attachments: if the first of three has no chip, the other two go to 0 and
    // 1, and the stretch stays behind them.
    int at = 0;
    for (const ClientEmailAttachment& attachment : email_->attachments) {
        if (!hasAttachmentChip(attachment))
            continue;
        auto* chip = new AttachmentChipView(attachment, chipServices(), chipScroll_->widget());
        connect(chip, &AttachmentChipView::downloadFailed, this, [this](const QString& text) {
            notice_->setText(text);
            notice_->show();
        });
        connect(chip, &AttachmentChipView::downloadFinished, notice_, &QLabel::hide);
        // Another message may take the chip away before the download ends: its failure is still said.
        connect(chip, &AttachmentChipView::downloadStarted, this,
            [this, name = attachment.filename](AttachmentDownload* download) {
                // Connected to the download and not to the chip, so it outlasts the chip. The name
                // is a copy, because the attachment lives in email_, which the next message
                // overwrites.
                connect(download, &AttachmentDownload::failed, this, [this, name] {
                    notice_->setText(attachmentDownloadFailedText(name));
                    notice_->show();
                });
            });
        chipRow_->insertWidget(at++, chip);
        // A child added to a shown parent stays hidden until the layout's queued show; the row's height
        // must be taken from chips that count as shown, whatever the previous message left.
        chip->show();
        chips_.append(chip);
    }
    chipScroll_->setVisible(!chips_.isEmpty());
    if (!chips_.isEmpty()) {
        // Drops the cached size, so that the height below is measured from the new chips. The
        // scroll bars are off, and anything beyond that height would be cut off.
        chipRow_->invalidate();
        chipScroll_->setFixedHeight(chipScroll_->widget()->sizeHint().height());
    }
}

void EmailDetailView::refreshButtons()
{
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    const bool forced = forceLightBackground();
    // The icon shows the present background while the tooltip names what a click does; on the raw
    // button both stand for the view a click leads to.
    backgroundButton_->setIcon(symbolIcon(forced ? u"sun.max"_s : u"moon"_s, secondary));
    backgroundButton_->setToolTip(forced ? u"Show with dark background"_s : u"Show with light background"_s);
    backgroundButton_->setAccessibleName(backgroundButton_->toolTip());
    rawButton_->setIcon(symbolIcon(showRawSource_ ? u"doc.richtext"_s : u"doc.plaintext"_s, secondary));
    rawButton_->setToolTip(showRawSource_ ? u"Show formatted message"_s : u"View raw source"_s);
    rawButton_->setAccessibleName(rawButton_->toolTip());
    rawButton_->setVisible(email_ && EmailRawSource::hasRawView(*email_));
}

void EmailDetailView::refreshContent()
{
    // Settings and session signals can arrive before the first message.
    if (!email_)
        return;
    if (showRawSource_) {
        // The ids and the loading state go along because the session's bytes may be those of
        // another message.
        raw_->show(EmailRawSource::choose(*email_, session_.rawSourceData(), session_.rawSourceId(),
                       session_.isLoadingRawSource(), session_.pendingRawSourceId()),
            fontSize());
        content_->setCurrentWidget(raw_);
        remoteBar_->hide();
        return;
    }
    content_->setCurrentWidget(html_);
    // Must precede setContent, which may start a load at once.
    applyRemoteContentPolicy();
    // Tells whether setContent loaded by itself. If the count stays at 4 and the key is new,
    // reload follows; if it went to 5, a second load would be wasted.
    const int loads = html_->loadCount();
    html_->setContent(formatted_, fontSize(), forceLightBackground());
    // Another message, or the other kind of body, is another page even when its HTML is the same.
    const QString key = readerPageKey(email_->id, forceLightBackground())
        + (showsHTMLBody(*email_) ? u"-html"_s : u"-text"_s);
    // The exchange comes first in the condition, so the new key is stored even when no reload is
    // needed. The font size is not part of the key, so a change of size alone forces no reload.
    if (key != std::exchange(pageKey_, key) && html_->loadCount() == loads)
        html_->reload();
    remoteContentBlocked(); // back from the raw view: the page still holds it back
}

} // namespace tavren
