/*
 * Builds the chat view: a tool bar above four stacked screens, with dialogs and overlays around
 * them. Session signals lead to update(), which takes a ChatWindowState from the session, lets
 * ChatWindowText choose the screen and texts, and then refreshes the empty pane, the tool bar and
 * the banner. User actions travel the other way, as session calls or slash commands. The drop
 * border, banner and preview lie outside the layouts and are positioned by placeOverlays. Report,
 * block and delete each keep an optional target beside their dialog, and the dialog's finished
 * signal clears it. After construction, code tests session_ before using it.
 */
#include "chat/ui/ClientChatView.h"

#include "TavrenANSI/Log.h"
#include "app/AppState.h"
#include "boardsession/ui/BlockConfirmation.h"
#include "boardsession/ui/ReportSentAlert.h"
#include "boardsession/ui/ReportSheet.h"
#include "chat/ChatListEntries.h"
#include "chat/ChatMessageMenu.h"
#include "chat/ChatSession.h"
#include "chat/ui/AvatarPickerView.h"
#include "chat/ui/BlockedPeopleSheet.h"
#include "chat/ui/BusyIndicator.h"
#include "chat/ui/ChatComposer.h"
#include "chat/ui/ChatConversationHeader.h"
#include "chat/ui/ChatMessageActions.h"
#include "chat/ui/ChatMessageListView.h"
#include "chat/ui/ChatPreviewPicture.h"
#include "chat/ui/ChatSidePanel.h"
#include "chat/ui/DropReceivingView.h"
#include "chat/ui/NewMessageSheet.h"
#include "chat/ui/UnreadBadgeIcon.h"
#include "platform/Defaults.h"
#include "platform/ui/AccessibleText.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/TextStyle.h"

#include <QAction>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int screenSpacing = 12;
constexpr int bannerTop = 6;
constexpr int previewPadding = 24;
constexpr int fadeMilliseconds = 200;

// The text is shown as plain text, so angle brackets in a name or an error message appear as typed
// instead of being read as markup.
QLabel* styledLabel(const QString& text, TextStyle style, bool secondary, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(textStyleFont(style, parent->font()));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, palette));
        label->setPalette(palette);
    }
    return label;
}

// The effect is needed just for the length of the fade. Removing it at the end deletes it and lets
// the widget paint directly again; the animation deletes itself when it stops.
void fadeIn(QWidget* widget)
{
    auto* effect = new QGraphicsOpacityEffect(widget);
    widget->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", widget);
    animation->setDuration(fadeMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(
        animation, &QPropertyAnimation::finished, widget, [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The accent border drawn over the chat while a drag hovers; it lets every event through.
class DropBorder : public QWidget {
public:
    explicit DropBorder(QWidget* parent)
        : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(u"dropBorder"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const int w = ClientChatView::dropBorderWidth;
        painter.setPen(QPen(namedColor(NamedColor::accent, palette()), w));
        // A pen is centred on its path, so the rectangle moves in by half the pen's width to keep
        // the whole stroke inside the widget: a width of 4 moves each side by 2.
        painter.drawRect(QRectF(rect()).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
    }
};

// The banner's capsule on a semi-opaque window colour.
class Capsule : public QWidget {
public:
    explicit Capsule(QWidget* parent)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = palette().color(QPalette::Window);
        fill.setAlphaF(0.85);
        painter.setPen(namedColor(NamedColor::secondary, palette(), 0.3));
        painter.setBrush(fill);
        // The half-pixel inset keeps the thin outline inside the widget. A radius of half the
        // height gives round ends: a height of 30 leaves 29 and a radius of 14.5.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    }
};

// The dimmed layer behind the preview; a click on it closes the preview.
class PreviewLayer : public QWidget {
public:
    PreviewLayer(QWidget* parent, std::function<void()> onClick)
        : QWidget(parent)
        , onClick_(std::move(onClick))
    {
        setObjectName(u"picturePreview"_s);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.7 * 255)));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Acts on the release of the left button. The callback is tested because calling an empty
        // std::function throws.
        if (event->button() == Qt::LeftButton && onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace

// A null defaults selects the standard ones. The view connects to the Defaults object itself, so
// one passed in has to outlive the view.
ClientChatView::ClientChatView(ChatSession& session, AppState& appState, std::function<void()> embeddedClose,
    Defaults* defaults, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , appState_(appState)
    , embeddedClose_(std::move(embeddedClose))
    , defaults_(defaults ? *defaults : Defaults::standard())
    , toolBar_(new QToolBar(this))
    , screens_(new QStackedWidget(this))
{
    setObjectName(u"clientChatView"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolBar();
    layout->addWidget(toolBar_);
    layout->addWidget(screens_, 1);
    // The four pages are built before anything reads the settings or the session's state, since
    // update() and readSettings() write straight into their widgets.
    failedScreen_ = buildFailedScreen();
    joiningScreen_ = buildJoiningScreen();
    progressScreen_ = buildProgressScreen();
    conversation_ = buildConversation();
    for (QWidget* page : { failedScreen_, joiningScreen_, progressScreen_, conversation_ })
        screens_->addWidget(page);

    // Needs list_, composer_ and sidePanel_, so it has to follow buildConversation.
    readSettings();
    // These three keys are the ones readSettings looks at; a change of any other setting costs
    // nothing here.
    connect(&defaults_, &Defaults::changed, this, [this](const QString& key) {
        if (key == u"chatFontSize" || key == u"chatClassicLayout" || key == u"myAvatar")
            readSettings();
    });
    // These signals can change which screen or text is shown, so each leads to a full update().
    // The loop needs one pointer type for the whole list, which is why the signals named through
    // AppChatSession are connected separately.
    for (auto signal : { &ChatSession::connectionStateChanged, &ChatSession::pendingOpenChanged,
             &ChatSession::conversationChanged, &ChatSession::boardErrorChanged,
             &ChatSession::channelsChanged })
        connect(&session, signal, this, &ClientChatView::update);
    connect(&session, &AppChatSession::chatChannelNameChanged, this, &ClientChatView::update);
    connect(&session, &AppChatSession::viewingDMUserChanged, this, &ClientChatView::update);
    // People and conversations affect just the counts in the tool bar here, so these two signals
    // skip the choice of screen.
    connect(&session, &ChatSession::usersChanged, this, &ClientChatView::updateToolBar);
    connect(&session, &ChatSession::dmConversationsChanged, this, &ClientChatView::updateToolBar);
    connect(&session, &ChatSession::typingUserChanged, this, &ClientChatView::updateTyping);
    // An open sheet of blocked people follows the session's list, so a name unblocked in it goes
    // once the session reports the change.
    connect(&session, &ChatSession::blockedUsersChanged, this, [this] {
        if (blockedSheet_ && session_)
            blockedSheet_->setNames(session_->blockedUsers());
    });
    // Signals tell of changes alone, so the state the session already has must be drawn once here.
    update();
    updateTyping();
}

ClientChatView::~ClientChatView() = default;

QString ClientChatView::title() const
{
    return session_ ? ChatWindowText::title(ChatWindowState::of(*session_)) : u"Chat"_s;
}

ReportSheet* ClientChatView::reportSheet() const
{
    return reportSheet_;
}

ReportSentAlert* ClientChatView::reportSentAlert() const
{
    return reportSentAlert_;
}

BlockConfirmation* ClientChatView::blockConfirmation() const
{
    return blockConfirmation_;
}

BlockedPeopleSheet* ClientChatView::blockedPeopleSheet() const
{
    return blockedSheet_;
}

QMessageBox* ClientChatView::deleteConfirmation() const
{
    return deleteConfirmation_;
}

QDialog* ClientChatView::newMessageSheet() const
{
    return newMessageSheet_;
}

QWidget* ClientChatView::currentScreen() const
{
    return screens_->currentWidget();
}

void ClientChatView::buildToolBar()
{
    toolBar_->setObjectName(u"chatToolBar"_s);
    toolBar_->setMovable(false);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The expanding spacer takes the free width and pushes the actions after it to the far end of
    // the bar.
    auto* spacer = new QWidget(toolBar_);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolBar_->addWidget(spacer);
    newMessage_ = toolBar_->addAction(symbolIcon(u"square.and.pencil"_s), u"New Message"_s);
    newMessage_->setToolTip(u"Send a direct message to anyone on this board"_s);
    connect(newMessage_, &QAction::triggered, this, [this] { setShowingNewMessage(true); });
    // A tool bar's buttons take no focus; this one starts a conversation, which the keyboard must reach too.
    if (QWidget* button = toolBar_->widgetForAction(newMessage_))
        button->setFocusPolicy(Qt::StrongFocus);
    unreadBadge_ = toolBar_->addAction(symbolIcon(u"envelope.fill"_s), QString());
    connect(unreadBadge_, &QAction::triggered, this, &ClientChatView::openUnreadBadge);
    // The count is drawn on the icon's capsule; the action's text stays the count for assistive tools.
    if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(unreadBadge_)))
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    userList_ = toolBar_->addAction(symbolIcon(u"person.2.fill"_s), u"0"_s);
    userList_->setToolTip(u"Toggle user list"_s);
    connect(userList_, &QAction::triggered, this, &ClientChatView::toggleUserList);
}

QWidget* ClientChatView::buildFailedScreen()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"failedScreen"_s);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(screenSpacing);
    column->addStretch();
    auto* icon = new QLabel(page);
    icon->setPixmap(symbolPixmap(
        u"exclamationmark.triangle"_s, 36, namedColor(NamedColor::orange, palette()), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    // The title and the button's text are starting values; update() replaces them to suit the
    // failure and hides the button when trying again is not offered.
    failureTitle_ = styledLabel(u"Connection Failed"_s, TextStyle::headline, false, page);
    column->addWidget(failureTitle_);
    failureLabel_ = styledLabel(QString(), TextStyle::subheadline, true, page);
    failureLabel_->setObjectName(u"failureText"_s);
    column->addWidget(failureLabel_);
    failedTryAgain_ = new QPushButton(u"Try Again"_s, page);
    connect(failedTryAgain_, &QPushButton::clicked, this, &ClientChatView::tryAgain);
    column->addWidget(failedTryAgain_, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

QWidget* ClientChatView::buildJoiningScreen()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"joiningScreen"_s);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(screenSpacing);
    column->addStretch();
    column->addWidget(new BusyIndicator(20, page), 0, Qt::AlignHCenter);
    joiningLabel_ = styledLabel(QString(), TextStyle::body, true, page);
    column->addWidget(joiningLabel_);
    column->addStretch();
    return page;
}

QWidget* ClientChatView::buildProgressScreen()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"progressScreen"_s);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(screenSpacing);
    column->addStretch();
    column->addWidget(new BusyIndicator(30, page), 0, Qt::AlignHCenter);
    progressTitle_ = styledLabel(QString(), TextStyle::headline, true, page);
    column->addWidget(progressTitle_);
    progressAttempt_ = styledLabel(QString(), TextStyle::caption, true, page);
    column->addWidget(progressAttempt_);
    progressCancel_ = new QPushButton(u"Cancel"_s, page);
    // Connecting and reconnecting share this page, so what Cancel does is decided at the click
    // from screen_, which update() keeps current.
    connect(progressCancel_, &QPushButton::clicked, this, [this] {
        if (screen_ == ChatScreen::reconnecting)
            cancelReconnecting();
        else
            cancelConnecting();
    });
    column->addWidget(progressCancel_, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

// Builds from the inside out: the content first, then drop_ around it, then the overlays as
// children of drop_. The returned page is drop_, so the overlays can cover the header and the
// composer too.
QWidget* ClientChatView::buildConversation()
{
    // The header, the typing line and the composer run the whole width; between them the list and the
    // side panel sit side by side.
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    header_ = new ChatConversationHeader(*session_, content);
    outer->addWidget(header_);
    auto* headerLine = new QFrame(content);
    headerLine->setObjectName(u"headerDivider"_s);
    headerLine->setFrameShape(QFrame::HLine);
    headerLine->setFrameShadow(QFrame::Plain);
    headerLine->setStyleSheet(u"color: rgba(128,128,128,70);"_s);
    outer->addWidget(headerLine);
    auto* area = new QWidget(content);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    outer->addWidget(area, 1);
    auto* conversationColumn = new QWidget(area);
    auto* column = new QVBoxLayout(conversationColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(conversationColumn, 1);
    list_ = new ChatMessageListView(*session_, conversationColumn);
    list_->setPreviewHandler(
        [this](const QByteArray& data, const QString& filename) { showPreview(data, filename); });
    connect(list_, &ChatMessageListView::ownAvatarClicked, this, &ClientChatView::openAvatarPicker);
    column->addWidget(list_, 1);
    // Shares the column with the list at the same stretch. updateEmptyPane shows one of the two at
    // a time, so the visible one takes the whole space.
    emptyPane_ = styledLabel(QString(), TextStyle::subheadline, true, conversationColumn);
    emptyPane_->setObjectName(u"emptyPaneText"_s);
    emptyPane_->hide();
    column->addWidget(emptyPane_, 1);
    typing_ = new QLabel(content);
    typing_->setObjectName(u"typingLine"_s);
    QFont italic = textStyleFont(TextStyle::caption2, font());
    italic.setItalic(true);
    typing_->setFont(italic);
    typing_->setContentsMargins(12, 2, 12, 2);
    typing_->setTextFormat(Qt::PlainText);
    QPalette secondary = typing_->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, secondary));
    typing_->setPalette(secondary);
    outer->addWidget(typing_);
    auto* composerLine = new QFrame(content);
    composerLine->setFrameShape(QFrame::HLine);
    composerLine->setFrameShadow(QFrame::Plain);
    composerLine->setStyleSheet(u"color: rgba(128,128,128,70);"_s);
    outer->addWidget(composerLine);
    composer_ = new ChatComposer(*session_, content);
    outer->addWidget(composer_);
    sidePanelLine_ = new QFrame(area);
    sidePanelLine_->setFrameShape(QFrame::VLine);
    sidePanelLine_->setFrameShadow(QFrame::Plain);
    sidePanelLine_->setStyleSheet(u"color: rgba(128,128,128,70);"_s);
    row->addWidget(sidePanelLine_);
    sidePanel_ = new ChatSidePanel(*session_, area);
    row->addWidget(sidePanel_);
    // The panel and its dividing line are shown and hidden together, here and wherever
    // showingUserList_ changes.
    sidePanel_->setVisible(showingUserList_);
    sidePanelLine_->setVisible(showingUserList_);
    drop_ = new DropReceivingView(
        content, [this](const QString& path) { handleDroppedFile(path); }, this);
    // Connects list_, header_, composer_, sidePanel_ and drop_ with one another, so all five must
    // exist by now.
    buildActionsAndComposer(content);
    drop_->setObjectName(u"chatDropArea"_s);
    connect(drop_, &DropReceivingView::dropTargetedChanged, this, &ClientChatView::setDropTargeted);

    dropBorder_ = new DropBorder(drop_);
    dropBorder_->hide();

    banner_ = new Capsule(drop_);
    banner_->setObjectName(u"reconnectBanner"_s);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(14, 7, 14, 7);
    bannerRow->setSpacing(8);
    bannerBusy_ = new BusyIndicator(14, banner_);
    bannerRow->addWidget(bannerBusy_);
    bannerLabel_ = new QLabel(banner_);
    bannerLabel_->setFont(textStyleFont(TextStyle::subheadline, font()));
    bannerRow->addWidget(bannerLabel_);
    bannerTryAgain_ = new QPushButton(u"Try Again"_s, banner_);
    connect(bannerTryAgain_, &QPushButton::clicked, this, &ClientChatView::tryAgain);
    bannerRow->addWidget(bannerTryAgain_);
    // Hidden explicitly, because updateBanner later uses isHidden() to tell a first appearance,
    // which fades in, from a change of text.
    banner_->hide();

    preview_ = new PreviewLayer(drop_, [this] { clearPreview(); });
    auto* previewColumn = new QVBoxLayout(preview_);
    previewColumn->setContentsMargins(previewPadding, previewPadding, previewPadding, previewPadding);
    previewColumn->setSpacing(screenSpacing);
    auto* previewRow = new QHBoxLayout;
    previewName_ = new QLabel(preview_);
    previewName_->setFont(textStyleFont(TextStyle::headline, font()));
    previewName_->setTextFormat(Qt::PlainText);
    QPalette white = previewName_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    previewName_->setPalette(white);
    previewRow->addWidget(previewName_);
    previewRow->addStretch();
    auto* close = new QToolButton(preview_);
    close->setObjectName(u"previewClose"_s);
    close->setAutoRaise(true);
    close->setIcon(QIcon(symbolPixmap(u"xmark.circle.fill"_s, 22, Qt::white, devicePixelRatioF())));
    close->setIconSize({ 22, 22 });
    connect(close, &QToolButton::clicked, this, &ClientChatView::clearPreview);
    previewRow->addWidget(close);
    previewColumn->addLayout(previewRow);
    previewPicture_ = new QLabel(preview_);
    previewPicture_->setObjectName(u"previewPicture"_s);
    previewPicture_->setAlignment(Qt::AlignCenter);
    // Ignores the picture's own size. Otherwise a picture scaled to fit the label would hold the
    // label at that size, and the window could not be made smaller again.
    previewPicture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    previewColumn->addWidget(previewPicture_, 1);
    preview_->hide();
    return drop_;
}

// Joins the parts of the conversation. Replies and edits go straight to the composer, while
// whatever needs a dialog or the preview comes back to this view, which owns them. Delete, report
// and block therefore open the same dialogs whether they start in a menu, on a card, in the header
// or in the side panel.
void ClientChatView::buildActionsAndComposer(QWidget*)
{
    actions_ = new ChatMessageActions(*session_, this);
    connect(actions_, &ChatMessageActions::replyRequested, composer_, &ChatComposer::reply);
    connect(actions_, &ChatMessageActions::editRequested, composer_, &ChatComposer::startEditing);
    connect(actions_, &ChatMessageActions::deleteConfirmationRequested, this,
        [this](const ClientChatMessage& message) { setConfirmingDelete(message); });
    connect(actions_, &ChatMessageActions::reportRequested, this,
        [this](const ReportTarget& target) { setReportTarget(target); });
    connect(actions_, &ChatMessageActions::blockRequested, this,
        [this](const QString& name) { setBlockTarget(name); });
    connect(actions_, &ChatMessageActions::previewRequested, this, &ClientChatView::showPreview);
    connectMessageActions();

    // This view answers avatarFor for the composer and, below, for the side panel, so the user's
    // own picture looks the same in both.
    composer_->setAvatarSource(this);
    // Picked files, photos and files dropped on the composer are all passed to drop_, which was
    // given handleDroppedFile as its callback, rather than straight to the session.
    connect(composer_, &ChatComposer::uploadFileRequested, drop_, &DropReceivingView::receivePicked);
    connect(composer_, &ChatComposer::uploadPhotoRequested, drop_,
        [this](const QString& path) { drop_->receiveWritten(path, true); });
    connect(composer_, &ChatComposer::filesDropped, drop_, &DropReceivingView::receive);
    sidePanel_->setAvatarSource(this);
    connect(sidePanel_, &ChatSidePanel::blockRequested, this,
        [this](const QString& name) { setBlockTarget(name); });
    connect(header_, &ChatConversationHeader::blockRequested, this,
        [this](const QString& name) { setBlockTarget(name); });
    connect(
        header_, &ChatConversationHeader::blockedPeopleRequested, this, [this] { setShowingBlocked(true); });
    // The side panel keeps the timer for running mutes, so the header relies on this signal to
    // draw its state again when one ends.
    connect(sidePanel_, &ChatSidePanel::muteEnded, header_, &ChatConversationHeader::refresh);
}

void ClientChatView::connectMessageActions()
{
    // Finds the message by its id at the moment of the event and returns a copy, so the action
    // works on the current text and holds no pointer into a list that may change. An id that is no
    // longer in the list gives nothing.
    const auto message = [this](const QUuid& id) -> std::optional<ClientChatMessage> {
        if (!session_)
            return std::nullopt;
        const ClientChatMessage* found = ChatMessageActions::findMessage(session_->chatMessages(), id);
        return found ? std::optional(*found) : std::nullopt;
    };
    connect(list_, &ChatMessageListView::messageContextMenuRequested, actions_,
        [this, message](const QUuid& id, const QPoint& at) {
            if (const auto found = message(id))
                actions_->showContextMenu(*found, at);
        });
    connect(list_, &ChatMessageListView::messageHovered, actions_,
        [this, message](const QUuid& id, const QRect& rowRect) {
            // When the row's message is gone the hover is ended rather than ignored, so that no
            // hover controls stay behind for it.
            const auto found = message(id);
            if (!found) {
                actions_->hoverEnded();
                return;
            }
            actions_->hoverStarted(*found, rowRect, list_->overlayParent(), isGroupedRow(id));
        });
    connect(list_, &ChatMessageListView::reactionChipClicked, actions_,
        [this, message](const QUuid& id, const QString& reaction) {
            if (const auto found = message(id))
                actions_->chipClicked(*found, reaction);
        });
    // The card's preview already goes to the window's preview; its delete, report and block go through the
    // same actions as the message's menu, each offered only where the menu would offer it.
    list_->setCardActions([this](const ClientChatMessage& shown) {
        // Starts empty, and a callback left unset is an action not offered. Each case below fills
        // in just what the message allows.
        AttachmentCardActions card;
        if (!session_)
            return card;
        // Turns a member function into a click handler that keeps the id, not the message. The
        // lookup is repeated at the click: an edited message is passed in its present form, and
        // one deleted meanwhile does nothing.
        const auto withMessage
            = [this, id = shown.id](void (ChatMessageActions::*action)(const ClientChatMessage&)) {
                  return [this, id, action] {
                      if (!session_ || !actions_)
                          return;
                      if (const ClientChatMessage* found
                          = ChatMessageActions::findMessage(session_->chatMessages(), id))
                          (actions_->*action)(*found);
                  };
              };
        // Deleting and reporting need the stored number of the message, so they wait for
        // dbMessageId. Blocking needs just a name. A person's own messages offer neither report
        // nor block, and kinds that cannot be reported offer nothing.
        if (ChatMessageMenu::isOwn(shown, session_->username())) {
            if (shown.dbMessageId)
                card.onDelete = withMessage(&ChatMessageActions::cardDelete);
        } else if (ChatMessageMenu::isReportableKind(shown.type)) {
            if (shown.dbMessageId)
                card.onReport = withMessage(&ChatMessageActions::cardReport);
            if (!shown.username.isEmpty())
                card.onBlock = withMessage(&ChatMessageActions::cardBlock);
        }
        return card;
    });
}

// Tells whether a row continues the group of the row before it. The search runs from the newest
// message back, and stops before row 0, which has no predecessor and so counts as not grouped, as
// does an unknown id.
bool ClientChatView::isGroupedRow(const QUuid& id) const
{
    if (!session_)
        return false;
    const ChatMessageList& messages = session_->chatMessages();
    for (qsizetype row = messages.size() - 1; row > 0; --row) {
        if (messages.at(row).id == id)
            return ChatListEntries::continuesGroup(messages.at(row), messages.at(row - 1));
    }
    return false;
}

// The user's own picture from the settings wins over the one the session holds, and the own name
// matches regardless of case. Other names are looked up as given; an empty result means there is
// no picture for that name.
std::optional<QString> ClientChatView::avatarFor(const QString& name) const
{
    if (!session_)
        return std::nullopt;
    if (myAvatar_ && name.compare(session_->username(), Qt::CaseInsensitive) == 0)
        return myAvatar_;
    const auto found = session_->avatars().constFind(name);
    if (found == session_->avatars().constEnd())
        return std::nullopt;
    return *found;
}

// Hides QWidget::update(): inside this class a call to update() reads the session again and does
// not ask for a repaint. It may run as often as signals arrive, since everything it sets is
// derived anew from the session.
void ClientChatView::update()
{
    if (!session_)
        return;
    const ChatWindowState state = ChatWindowState::of(*session_);
    const ChatScreen screen = ChatWindowText::screen(state);
    // Stored before the rest because updateBanner, further down, and the shared Cancel button read
    // it.
    screen_ = screen;
    setWindowTitle(ChatWindowText::title(state));
    switch (screen) {
    case ChatScreen::failed:
        failureTitle_->setText(ChatWindowText::failureTitle(state));
        failureLabel_->setText(ChatWindowText::failureText(state));
        failedTryAgain_->setText(ChatWindowText::tryAgainTitle(state));
        failedTryAgain_->setVisible(ChatWindowText::offersTryAgain(state));
        screens_->setCurrentWidget(failedScreen_);
        break;
    case ChatScreen::joining:
        // Reads pendingOpen without a test, so ChatWindowText::screen must choose joining just
        // when pendingOpen holds a value.
        joiningLabel_->setText(ChatWindowText::joiningText(*state.pendingOpen));
        screens_->setCurrentWidget(joiningScreen_);
        break;
    case ChatScreen::reconnecting:
        progressTitle_->setText(u"Reconnecting..."_s);
        progressAttempt_->setText(
            ChatWindowText::attemptText(state.reconnectAttempt, state.maxReconnectAttempts));
        progressAttempt_->show();
        screens_->setCurrentWidget(progressScreen_);
        break;
    case ChatScreen::connecting:
        progressTitle_->setText(u"Connecting to chat..."_s);
        // The attempt line belongs to reconnecting, which shares this page, and would otherwise
        // stay visible from an earlier attempt.
        progressAttempt_->hide();
        screens_->setCurrentWidget(progressScreen_);
        break;
    case ChatScreen::conversation:
        screens_->setCurrentWidget(conversation_);
        break;
    }
    // Compares with the previous pass, so the request goes out on the change to the conversation
    // and not on each update. After a reconnect, which leaves the conversation screen, it goes out
    // again.
    const bool conversationNow = screen == ChatScreen::conversation;
    // The room list is asked for each time the conversation appears.
    if (conversationNow && !conversationShown_)
        session_->requestRoomList();
    conversationShown_ = conversationNow;
    updateEmptyPane(state);
    updateToolBar();
    updateBanner();
}

void ClientChatView::updateEmptyPane(const ChatWindowState& state)
{
    const std::optional<QString> text = ChatWindowText::emptyPaneText(state);
    // The explaining text takes the place of both the list and the header: either the text is
    // visible or those two are.
    emptyPane_->setVisible(text.has_value());
    emptyPane_->setText(text.value_or(QString()));
    list_->setVisible(!text);
    header_->setVisible(!text);
    // Asked once per wait for a room: a user who closes the panel again is not overruled.
    const bool asks = ChatWindowText::asksForRoom(state);
    // The first update of a wait opens the panel; later ones find askedForRoom_ set and leave it
    // as the user put it. When the wait ends the flag falls back to false, so the next wait can
    // open the panel again.
    if (asks && !askedForRoom_ && !showingUserList_)
        toggleUserList();
    askedForRoom_ = asks;
}

void ClientChatView::updateToolBar()
{
    if (!session_)
        return;
    const bool connected = session_->isChatConnected();
    const int unread = ChatWindowText::unreadDMCount(session_->dmConversations());
    newMessage_->setVisible(connected);
    // Offered just while the panel is closed, because the open panel lists the conversations
    // itself and the badge serves to open it.
    unreadBadge_->setVisible(connected && !showingUserList_ && unread >= 1);
    unreadBadge_->setText(QString::number(unread));
    showUnreadCount(unread);
    unreadBadge_->setToolTip(ChatWindowText::unreadBadgeTooltip(unread));
    // The badge shows its number as a drawn icon and the other button a bare count, so both get a
    // spoken name that says what is counted.
    nameActionButton(toolBar_, unreadBadge_, ChatWindowText::unreadBadgeTooltip(unread));
    nameActionButton(toolBar_, userList_, u"User list, %1 in the room"_s.arg(session_->chatUsers().size()));
    userList_->setVisible(connected);
    userList_->setText(QString::number(session_->chatUsers().size()));
    userList_->setIcon(symbolIcon(showingUserList_ ? u"person.2.fill"_s : u"person.2"_s));
    toolBar_->setVisible(connected);
}

// Draws the badge again when the count or the bar's icon height has changed. Below 1 nothing is
// drawn, since the action is hidden then, and the last icon is kept: going from 3 to 0 and back to
// 3 needs no new drawing.
void ClientChatView::showUnreadCount(int unread)
{
    auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(unreadBadge_));
    const int side = toolBar_->iconSize().height();
    if (!button || unread < 1 || (unread == shownUnreadCount_ && side == shownBadgeSide_))
        return;
    shownUnreadCount_ = unread;
    shownBadgeSide_ = side;
    const QPixmap badge = UnreadBadgeIcon::pixmap(unread, side, palette(), devicePixelRatioF());
    unreadBadge_->setIcon(QIcon(badge));
    // The badge need not be square, so the button takes the badge's own size in logical units: a
    // pixmap of 60 by 40 at ratio 2 gives 30 by 20.
    button->setIconSize(badge.deviceIndependentSize().toSize());
}

void ClientChatView::updateBanner()
{
    if (!session_)
        return;
    const ChatWindowState state = ChatWindowState::of(*session_);
    // The other screens tell their state themselves, so the banner is limited to the conversation.
    const auto text = screen_ == ChatScreen::conversation ? ChatWindowText::bannerText(state) : std::nullopt;
    if (!text) {
        banner_->hide();
        return;
    }
    bannerLabel_->setText(*text);
    bannerBusy_->setVisible(ChatWindowText::bannerIsBusy(state));
    bannerTryAgain_->setText(ChatWindowText::tryAgainTitle(state));
    bannerTryAgain_->setVisible(ChatWindowText::offersTryAgain(state));
    // Read before show() changes it, so the fade runs when the banner appears and not each time
    // its text changes. placeOverlays comes after the texts are set, because the banner's width
    // follows from them.
    const bool wasHidden = banner_->isHidden();
    banner_->show();
    banner_->raise();
    placeOverlays();
    if (wasHidden)
        fadeIn(banner_);
}

void ClientChatView::updateTyping()
{
    const auto& name = session_ ? session_->typingUser() : std::nullopt;
    // Without a name the line is hidden and takes no height, and its old text can stay.
    typing_->setVisible(name.has_value());
    if (name)
        typing_->setText(ChatWindowText::typingText(*name));
}

void ClientChatView::readSettings()
{
    // A missing, unreadable, zero or negative size ends at 12, since text that is no number
    // converts to 0 and is caught by the test below.
    chatFontSize_
        = defaults_.contains(u"chatFontSize"_s) ? defaults_.value(u"chatFontSize"_s).toDouble() : 12.0;
    if (chatFontSize_ <= 0)
        chatFontSize_ = 12;
    classicLayout_ = defaults_.boolValue(u"chatClassicLayout"_s);
    const QString avatar = defaults_.stringValue(u"myAvatar"_s);
    // An empty setting becomes no value, so avatarFor falls through to the picture the session
    // holds instead of returning an empty one.
    myAvatar_ = avatar.isEmpty() ? std::nullopt : std::optional<QString>(avatar);
    list_->setFontSize(chatFontSize_);
    list_->setClassicLayout(classicLayout_);
    list_->setMyAvatar(myAvatar_);
    composer_->setFontSize(chatFontSize_);
    composer_->setClassicLayout(classicLayout_);
    sidePanel_->setClassicLayout(classicLayout_);
    if (actions_)
        actions_->setClassicLayout(classicLayout_);
}

void ClientChatView::openAvatarPicker()
{
    // The open picker is a child of this view, which is how a second one is prevented. It deletes
    // itself on closing, so the search finds nothing afterwards and the picker can be opened
    // again.
    if (!session_ || findChild<AvatarPickerView*>())
        return;
    auto* picker = new AvatarPickerView(session_->username(), defaults_, this);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowModality(Qt::WindowModal);
    picker->open();
}

void ClientChatView::toggleUserList()
{
    showingUserList_ = !showingUserList_;
    sidePanel_->setVisible(showingUserList_);
    sidePanelLine_->setVisible(showingUserList_);
    // The people are asked for each time the panel opens, so it does not rest on an older list;
    // closing it sends nothing.
    if (showingUserList_ && session_)
        session_->requestWho();
    updateToolBar();
}

void ClientChatView::openUnreadBadge()
{
    // Sets the flag instead of flipping it, so the badge can open the panel but not close it.
    showingUserList_ = true;
    sidePanel_->setVisible(true);
    sidePanelLine_->setVisible(true);
    if (session_)
        session_->requestWho();
    updateToolBar();
}

void ClientChatView::startDirectMessage(const QString& name)
{
    // Sent as a slash command through the normal message path; for a name of guest the text is
    // "/dm guest".
    if (session_)
        session_->sendMessage(u"/dm "_s + name);
}

// Replaces the sheet that is open, if there is one. No target means just closing it; with a
// target, a new sheet opens for it.
void ClientChatView::setReportTarget(std::optional<ReportTarget> target)
{
    if (reportSheet_) {
        // Disconnected before closing, because closing emits finished, and reportSheetClosed would
        // then run for the old sheet and could open the thanks in the middle of the replacement.
        reportSheet_->disconnect(this);
        reportSheet_->close();
        reportSheet_->deleteLater();
    }
    reportTarget_ = std::move(target);
    reportFiled_ = false;
    if (!reportTarget_)
        return;
    reportSheet_ = new ReportSheet(
        *reportTarget_,
        [this](const QString& reason, const QString& note, bool alsoBlock) {
            sendReport(reason, note, alsoBlock);
        },
        this);
    connect(reportSheet_, &QDialog::finished, this, &ClientChatView::reportSheetClosed);
    reportSheet_->open();
}

// Runs from the sheet's callback while reportTarget_ is still set. It sends and leaves a mark;
// showing the thanks is left to reportSheetClosed, which reads reportFiled_.
void ClientChatView::sendReport(const QString& reason, const QString& note, bool alsoBlock)
{
    if (!reportTarget_ || !session_)
        return;
    session_->sendReport(*reportTarget_, reason, note);
    if (alsoBlock)
        session_->setBlocked(reportTarget_->name, true);
    reportFiled_ = true;
}

// Runs after sending and after cancelling alike. reportFiled_ tells the two apart: when it is
// false the sheet was cancelled and nothing more is shown.
void ClientChatView::reportSheetClosed()
{
    if (reportSheet_)
        reportSheet_->deleteLater();
    reportTarget_.reset();
    if (!reportFiled_)
        return;
    reportFiled_ = false;
    // The thanks come only once the sheet is gone.
    reportSentAlert_ = new ReportSentAlert(this);
    connect(reportSentAlert_, &QDialog::finished, reportSentAlert_, &QObject::deleteLater);
    reportSentAlert_->open();
}

void ClientChatView::setBlockTarget(std::optional<QString> name)
{
    if (blockConfirmation_) {
        // Keeps the finished handler below from running for the old dialog while it is being
        // replaced.
        blockConfirmation_->disconnect(this);
        blockConfirmation_->close();
        blockConfirmation_->deleteLater();
    }
    blockTarget_ = std::move(name);
    if (!blockTarget_)
        return;
    blockConfirmation_ = new BlockConfirmation(
        *blockTarget_,
        [this](const QString& blocked) {
            // The dialog must report its answer before it finishes, since the finished handler
            // clears blockTarget_ and an answer after that is ignored.
            if (blockTarget_)
                setBlocked(blocked, true);
        },
        this);
    connect(blockConfirmation_, &QDialog::finished, this, [this] {
        blockTarget_.reset();
        if (blockConfirmation_)
            blockConfirmation_->deleteLater();
    });
    blockConfirmation_->open();
}

// Asking to show the sheet while it is open does nothing, so there is one at most. Each name
// picked in it is unblocked through setBlocked with false, and the list is refreshed by the
// session's blockedUsersChanged.
void ClientChatView::setShowingBlocked(bool showing)
{
    if (!showing) {
        if (blockedSheet_)
            blockedSheet_->close();
        return;
    }
    if (blockedSheet_ || !session_)
        return;
    blockedSheet_ = new BlockedPeopleSheet(
        session_->blockedUsers(), [this](const QString& name) { setBlocked(name, false); }, this);
    connect(blockedSheet_, &QDialog::finished, blockedSheet_, &QObject::deleteLater);
    blockedSheet_->open();
}

// One sheet at a time here too. It is modal to this window alone, and its answer goes to
// startDirectMessage.
void ClientChatView::setShowingNewMessage(bool showing)
{
    if (!showing) {
        if (newMessageSheet_)
            newMessageSheet_->close();
        return;
    }
    if (newMessageSheet_ || !session_)
        return;
    auto* sheet = new NewMessageSheet(
        session_, [this](const QString& name) { startDirectMessage(name); }, this);
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    newMessageSheet_ = sheet;
    sheet->open();
}

// Keeps a copy of the message while the question is open, so the answer applies to the message
// asked about even if the list has moved on. A new question closes an older one first.
void ClientChatView::setConfirmingDelete(std::optional<ClientChatMessage> message)
{
    if (deleteConfirmation_) {
        deleteConfirmation_->disconnect(this);
        deleteConfirmation_->close();
        deleteConfirmation_->deleteLater();
    }
    confirmingDelete_ = std::move(message);
    if (!confirmingDelete_)
        return;
    auto* box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(u"Delete this message?"_s);
    box->setText(u"Delete this message?"_s);
    box->setInformativeText(u"It's removed for everyone."_s);
    QAbstractButton* remove = box->addButton(u"Delete"_s, QMessageBox::DestructiveRole);
    // Cancel is the default button, so pressing Return without reading does not delete.
    box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    // buttonClicked comes before finished, so confirmingDelete_ is still set here. A stored number
    // of 42 sends "/delete 42"; a message without a number sends nothing.
    connect(box, &QMessageBox::buttonClicked, this, [this, remove](QAbstractButton* button) {
        if (button != remove || !confirmingDelete_ || !session_)
            return;
        if (confirmingDelete_->dbMessageId)
            session_->sendMessage(u"/delete "_s + QString::number(*confirmingDelete_->dbMessageId));
    });
    // Holds the box itself rather than reading deleteConfirmation_, so it is this box that gets
    // deleted whatever the member points to by then.
    connect(box, &QDialog::finished, this, [this, box] {
        confirmingDelete_.reset();
        box->deleteLater();
    });
    deleteConfirmation_ = box;
    box->open();
}

void ClientChatView::setBlocked(const QString& name, bool blocked)
{
    if (session_)
        session_->setBlocked(name, blocked);
}

// Last step for a file the drop area hands over. A path that no longer exists ends with a debug
// line, and otherwise the absolute path goes to the session as a local file address, so a relative
// path no longer depends on the working directory.
void ClientChatView::handleDroppedFile(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists()) {
        Log::debug([&] { return "[ClientChatView] Dropped file doesn't exist: " + path.toStdString(); });
        return;
    }
    Log::debug([&] { return "[ClientChatView] handleDroppedFileURL: " + file.fileName().toStdString(); });
    if (session_)
        session_->requestChatUpload(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void ClientChatView::setDropTargeted(bool targeted)
{
    dropTargeted_ = targeted;
    dropBorder_->setVisible(targeted);
    // Raised each time, because the banner and the preview raise themselves when shown and would
    // otherwise cover the border.
    if (targeted) {
        placeOverlays();
        dropBorder_->raise();
    }
}

void ClientChatView::showPreview(const QByteArray& data, const QString& filename)
{
    previewData_ = data;
    previewFilename_ = filename;
    previewName_->setText(filename);
    const qreal ratio = devicePixelRatioF();
    // Decoding is limited in device pixels, so a dense screen gets a sharp picture: 800 by 600 at
    // ratio 2 allows 1600 by 1200.
    const QSize bound = ChatPreviewPicture::logicalBound * ratio;
    previewImage_ = ChatPreviewPicture::decode(data, bound).value_or(QImage());
    // Data that cannot be decoded still opens the preview, with a symbol. fitPreviewPicture
    // returns early on a null image and so leaves the symbol in place.
    if (previewImage_.isNull())
        previewPicture_->setPixmap(symbolPixmap(u"photo"_s, 96, Qt::white, ratio));
    const bool wasHidden = preview_->isHidden();
    // Shown before it is fitted, since fitPreviewPicture does nothing while the layer is hidden,
    // and placed before it is fitted, since the label's size sets the room.
    preview_->show();
    preview_->raise();
    placeOverlays();
    fitPreviewPicture();
    if (wasHidden)
        fadeIn(preview_);
}

// Scales the decoded picture into the label and runs again on each resize. It starts from
// previewImage_ each time, not from the pixmap shown, so repeated resizing does not blur the
// picture.
void ClientChatView::fitPreviewPicture()
{
    if (previewImage_.isNull() || preview_->isHidden())
        return;
    const qreal ratio = devicePixelRatioF();
    // At most 800 × 600 points, and never more than the window leaves.
    QSize room = previewPicture_->contentsRect().size().boundedTo(ChatPreviewPicture::logicalBound);
    // Before the first layout the label may have no area; the full limit stands in until the real
    // size is known.
    if (room.isEmpty())
        room = ChatPreviewPicture::logicalBound;
    // Works in logical units. At ratio 2 an image of 1600 by 1200 is 800 by 600; a room of 500 by
    // 500 gives 500 by 375, drawn as 1000 by 750 pixels. The room is also bounded by the picture's
    // own size, so a small picture is not enlarged.
    const QSize logical = (QSizeF(previewImage_.size()) / ratio).toSize();
    const QSize fitted = logical.scaled(room.boundedTo(logical), Qt::KeepAspectRatio);
    QPixmap pixmap = QPixmap::fromImage(
        previewImage_.scaled(fitted * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Without the ratio the pixmap would be laid out at its pixel count, twice too large at ratio
    // 2.
    pixmap.setDevicePixelRatio(ratio);
    previewPicture_->setPixmap(pixmap);
}

// Frees the picture and its data as well as hiding the layer, and so also makes isPreviewShown
// false.
void ClientChatView::clearPreview()
{
    previewImage_ = QImage();
    previewData_.reset();
    previewFilename_.reset();
    previewPicture_->clear();
    preview_->hide();
}

bool ClientChatView::isPreviewShown() const
{
    // Uses isHidden() rather than isVisible(), so the answer does not depend on whether the window
    // itself is on screen.
    return previewData_ && previewFilename_ && !preview_->isHidden();
}

// The callback is copied to a local first, because closing the session may lead to this view being
// closed and the call must not rest on the member afterwards.
void ClientChatView::cancelConnecting()
{
    // The window manager closes a window whose session left the table; embedded, the tab leaves itself.
    auto leave = embeddedClose_;
    if (session_)
        appState_.closeChatSession(session_->id());
    if (leave)
        leave();
}

void ClientChatView::cancelReconnecting()
{
    if (!session_)
        return;
    // Stops the attempts before the session is closed, so that none is left running for a session
    // that is going away.
    session_->cancelReconnect();
    appState_.closeChatSession(session_->id());
}

// Serves the button on the failed screen and the one in the banner; both wait for the session's
// signals to change what is shown.
void ClientChatView::tryAgain()
{
    if (session_)
        session_->tryAgain();
}

// No layout holds the overlays, so each new size of the view has to be passed on to them by hand.
void ClientChatView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ClientChatView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Sizes may be settled just before the first showing, so the overlays are placed again here.
    placeOverlays();
}

// Gives the border and the preview the whole drop area and centres the banner near the top. Hidden
// overlays are placed too, so they have the right size when they appear.
void ClientChatView::placeOverlays()
{
    if (!drop_)
        return;
    const QRect area = drop_->rect();
    dropBorder_->setGeometry(area);
    preview_->setGeometry(area);
    if (!preview_->isHidden()) {
        // Makes the layout take effect at once. Otherwise the label would still have its old size
        // and the picture would be fitted to that.
        preview_->layout()->activate();
        fitPreviewPicture();
    }
    const QSize banner = banner_->sizeHint();
    // An area 600 wide and a banner of 200 give a left edge of 200. In a narrower area the edge
    // turns negative, and the banner is cut equally on both sides.
    banner_->setGeometry((area.width() - banner.width()) / 2, bannerTop, banner.width(), banner.height());
}

} // namespace tavren
