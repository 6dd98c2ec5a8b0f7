/*
 * Turns what the user does to one message into a session call, a clipboard write or a signal for
 * the window. The context menu and the hover toolbar carry their own copy of the message and end
 * in `perform`, the one switch over the commands, while the reaction chips and the attachment card
 * have entry points of their own. There is at most one current toolbar: `hoverStarted` drops the
 * old one before it builds another, and `hoverEnded` is asked from the row, the toolbar and the
 * reaction menu alike. Session and toolbar are held by guarded pointers, because either can be
 * destroyed first.
 */
#include "chat/ui/ChatMessageActions.h"

#include "TavrenANSI/Log.h"
#include "boardsession/ui/ChatMenu.h"
#include "chat/ChatListEntries.h"
#include "chat/ChatReactions.h"
#include "chat/ChatSession.h"
#include "chat/ui/ChatEmojiFont.h"
#include "chat/ui/HoverButton.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "transfers/FileTransferManager.h"

#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The toolbar is kept as a plain QWidget, so the card tells `hoverEnded` through this dynamic
// property whether the pointer is on it, without a cast.
constexpr const char* pointerInsideProperty = "pointerInside";

// The toolbar's card: a rounded rectangle of radius 8 in the window colour, outlined and shadowed.  The
// pointer on its way to a button leaves the row for the card; the card stays until the pointer leaves it.
class HoverToolbarFrame : public QWidget {
public:
    HoverToolbarFrame(QWidget* parent, std::function<void()> onLeave)
        : QWidget(parent)
        , onLeave_(std::move(onLeave))
    {
        setObjectName(u"hoverToolbar"_s);
        auto* shadow = new QGraphicsDropShadowEffect(this);
        // The alpha is cut to a whole number: 0.25 * 255 is 63.75 and becomes 63.
        shadow->setColor(QColor(0, 0, 0, int(0.25 * 255)));
        shadow->setBlurRadius(8); // Qt's blur radius is about twice the shadow's radius
        shadow->setOffset(0, 1);
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The half pixel on each side puts the middle of the one-pixel outline inside the widget:
        // for a width of 100 the path runs from 0.5 to 99.5 and the pen covers 0 to 100. On the
        // bare rectangle half of the line would be clipped.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Window));
        painter.setPen(namedColor(NamedColor::secondary, palette(), 0.25));
        painter.drawPath(shape);
    }
    void enterEvent(QEnterEvent* event) override
    {
        setProperty(pointerInsideProperty, true);
        QWidget::enterEvent(event);
    }
    void leaveEvent(QEvent* event) override
    {
        // Cleared before `onLeave_` runs, since that ends in `hoverEnded`, which keeps the toolbar
        // for as long as the property is true.
        setProperty(pointerInsideProperty, false);
        QWidget::leaveEvent(event);
        // The reaction menu takes the pointer while it is open; its closing decides then.
        for (const QMenu* menu : findChildren<QMenu*>()) {
            if (menu->isVisible())
                return;
        }
        // The callback may remove this very widget. That works from inside its own event handler
        // because `removeToolbar` hides it and leaves the deletion to the event loop.
        if (onLeave_)
            onLeave_();
    }

private:
    std::function<void()> onLeave_;
};

// A quick reaction: the emoji on the hover button's highlight.
class EmojiHoverButton : public HoverButton {
public:
    // The base gets an empty label; the emoji is kept as the button's text, which `paintEvent`
    // draws by itself. `emojiSize` is in points, while `symbolSide` is in pixels.
    EmojiHoverButton(const QString& emoji, QWidget* parent)
        : HoverButton(QString(), ChatMessageActions::symbolSide, {}, parent)
    {
        setText(emoji);
        QFont font = chatEmojiFont(this->font());
        font.setPointSizeF(ChatMessageActions::emojiSize);
        setFont(font);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal opacity = highlightOpacity(isHeldDown(), isHovering());
        if (opacity > 0) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
            painter.fillPath(shape, namedColor(NamedColor::primary, palette(), opacity));
        }
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

class ToolbarDivider : public QWidget {
public:
    explicit ToolbarDivider(QWidget* parent)
        : QWidget(parent)
    {
        // A line of one pixel with three free on either side, 7 in all. `paintEvent` draws at x =
        // 3, so the two numbers must change together.
        setFixedSize(1 + 2 * 3, ChatMessageActions::dividerHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRect(3, 0, 1, height()), namedColor(NamedColor::secondary, palette(), 0.4));
    }
};

// Adds the items in their order and goes into a submenu by calling itself with the same `run`.
// Each action keeps copies of `run`, its command and its argument, so the caller's list may be
// gone by the time an action is chosen.
void fillMenu(ChatMenu* menu, const QList<ChatMenuItem>& items,
    const std::function<void(ChatMessageCommand, const QString&)>& run)
{
    for (const ChatMenuItem& item : items) {
        switch (item.kind) {
        case ChatMenuItem::Kind::divider:
            menu->addSeparator();
            break;
        case ChatMenuItem::Kind::submenu:
            fillMenu(menu->addChatMenu(item.title), item.items, run);
            break;
        case ChatMenuItem::Kind::action: {
            QAction* action = menu->addAction(item.title);
            ChatMenu::setDestructive(action, item.destructive);
            QObject::connect(action, &QAction::triggered, menu,
                [run, command = item.command, argument = item.argument] { run(command, argument); });
            break;
        }
        }
    }
}

} // namespace

ChatMessageActions::ChatMessageActions(ChatSession& session, QObject* parent)
    : QObject(parent)
    , session_(&session)
{
}

ChatMessageActions::~ChatMessageActions()
{
    // The toolbar belongs to the overlay it lies on, not to this object, so it has to be deleted
    // here. If the overlay went first, the guarded pointer is null and the delete does nothing.
    delete toolbar_.data();
}

ChatActionContext ChatMessageActions::context() const
{
    // Without a session the context is a default one, so callers such as `cardReport` need no
    // check of their own before asking.
    if (!session_)
        return {};
    return { session_->username(), session_->scheduler().now(), session_->viewingDMUser().has_value() };
}

ChatMenu* ChatMessageActions::contextMenu(const ClientChatMessage& message, QWidget* parent)
{
    auto* menu = new ChatMenu(QString(), parent);
    menu->setObjectName(u"messageContextMenu"_s);
    // The menu may outlive this object, so its callback checks a guarded pointer first. The
    // message is captured by value, because the list can change while the menu is open.
    QPointer<ChatMessageActions> self(this);
    fillMenu(menu, ChatMessageMenu::contextMenu(message, context()),
        [self, message](ChatMessageCommand command, const QString& argument) {
            if (self)
                self->perform(message, command, argument);
        });
    return menu;
}

void ChatMessageActions::showContextMenu(const ClientChatMessage& message, const QPoint& globalPos)
{
    ChatMenu* menu = contextMenu(message);
    // This menu is made without a parent and `popup` returns at once, so nobody else would delete
    // it: closing it does.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

void ChatMessageActions::setClassicLayout(bool classic)
{
    // Going to the classic layout takes a showing toolbar away at once; going back shows none
    // until the next `hoverStarted`.
    classic_ = classic;
    if (classic)
        removeToolbar();
}

void ChatMessageActions::hoverStarted(
    const ClientChatMessage& message, const QRect& rowRect, QWidget* overlayParent, bool grouped)
{
    // Comes before the early return: a row that gets no toolbar must still end the one of the row
    // before. It also clears `hovered_`, so the new id can only be set after it.
    removeToolbar();
    if (classic_ || !overlayParent || !message.dbMessageId)
        return;
    hovered_ = message.id;
    toolbar_ = buildToolbar(message, overlayParent);
    toolbar_->adjustSize();
    const QSize size = toolbar_->sizeHint();
    const int lift = grouped ? raisedGrouped : raised;
    // QRect's `right()` is one less than the true edge, hence the + 1: a row from 0 with width 600
    // and a toolbar 200 wide give 599 + 1 - 8 - 200 = 392. In an overlay too narrow for that, the
    // toolbar starts at 0.
    const int x = std::max(0, rowRect.right() + 1 - trailingInset - size.width());
    // A row at 100 has its toolbar at 94, or at 84 when grouped. Near the top the value stops at
    // 0, as the overlay would cut off what lies above it.
    const int y = std::max(0, rowRect.top() - lift);
    toolbar_->setGeometry(QRect(QPoint(x, y), size));
    toolbar_->show();
    toolbar_->raise();
}

void ChatMessageActions::hoverEnded()
{
    // The row's hover ends as the pointer moves onto the toolbar: it stays until the pointer leaves it.
    if (toolbar_ && toolbar_->property(pointerInsideProperty).toBool())
        return;
    // Reached from the row, from the card's leave event and from the closing reaction menu;
    // whichever comes once the pointer is off the card removes it.
    removeToolbar();
}

void ChatMessageActions::removeToolbar()
{
    hovered_ = QUuid();
    if (toolbar_) {
        // Hidden now but deleted later, since this can run inside a handler of the toolbar or of
        // its menu, which must live until that handler returns. The pointer is cleared at once, so
        // a new toolbar can be built meanwhile.
        toolbar_->hide();
        toolbar_->deleteLater();
        toolbar_ = nullptr;
    }
}

// Which items appear is decided by `ChatMessageMenu::hoverToolbar` for the context of this moment;
// this method only turns them into widgets. All of them are children of the frame and go with it.
QWidget* ChatMessageActions::buildToolbar(const ClientChatMessage& message, QWidget* parent)
{
    QPointer<ChatMessageActions> owner(this);
    auto* frame = new HoverToolbarFrame(parent, [owner] {
        if (owner)
            owner->hoverEnded();
    });
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(3, 2, 3, 2);
    row->setSpacing(0);
    QPointer<ChatMessageActions> self(this);
    auto run = [self, message](ChatMessageCommand command, const QString& argument) {
        if (self)
            self->perform(message, command, argument);
    };
    for (const ChatToolbarItem& item : ChatMessageMenu::hoverToolbar(message, context())) {
        switch (item.kind) {
        case ChatToolbarItem::Kind::divider:
            row->addWidget(new ToolbarDivider(frame), 0, Qt::AlignVCenter);
            continue;
        case ChatToolbarItem::Kind::reactionMenu: {
            auto* button = new QToolButton(frame);
            button->setObjectName(u"addReactionButton"_s);
            button->setAutoRaise(true);
            // Drawn at the screen's pixel ratio to stay sharp on dense displays. The colour is
            // fixed here, and a change of palette shows with the next toolbar, as each hover
            // builds a new one.
            button->setIcon(QIcon(symbolPixmap(item.label, symbolSide,
                namedColor(NamedColor::primary, frame->palette()), frame->devicePixelRatioF())));
            button->setIconSize({ symbolSide, symbolSide });
            button->setFixedSize(buttonWidth, buttonHeight);
            button->setToolTip(item.tooltip);
            button->setPopupMode(QToolButton::InstantPopup);
            // A button with a menu draws a small arrow, which would take room from the icon in a
            // button only 28 pixels wide.
            button->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
            // The button must be the parent: `setMenu` takes no ownership, and the card's leave
            // event finds an open menu by searching its own children.
            auto* menu = new ChatMenu(QString(), button);
            fillMenu(menu, ChatMessageMenu::reactionItems(), run);
            // While the menu is open the card ignores the pointer leaving it, so this is what
            // removes the toolbar afterwards, unless the pointer is back on the card.
            connect(menu, &QMenu::aboutToHide, this, &ChatMessageActions::hoverEnded);
            button->setMenu(menu);
            row->addWidget(button);
            continue;
        }
        case ChatToolbarItem::Kind::reaction:
        case ChatToolbarItem::Kind::button:
            break;
        }
        HoverButton* button = item.kind == ChatToolbarItem::Kind::reaction
            ? new EmojiHoverButton(item.label, frame)
            : new HoverButton(item.label, symbolSide,
                item.red ? namedColor(NamedColor::red, frame->palette()) : QColor(), frame);
        button->setFixedSize(buttonWidth, buttonHeight);
        button->setToolTip(item.tooltip);
        // The label is a symbol's name or an emoji; the tooltip's words are what a screen reader
        // can say.
        button->setAccessibleName(item.tooltip);
        connect(button, &QAbstractButton::clicked, frame,
            [run, command = item.command, argument = item.argument] { run(command, argument); });
        row->addWidget(button);
    }
    return frame;
}

void ChatMessageActions::chipClicked(const ClientChatMessage& message, const QString& reaction)
{
    // The chip may hand over the emoji it shows, while the session is given a name. The first
    // reaction whose emoji matches supplies its name; with no match the text goes on as it came.
    QString name = reaction;
    for (const ClientReaction& entry : message.reactions) {
        if (entry.name != reaction && chatReactionEmoji(entry.name) == reaction) {
            name = entry.name;
            break;
        }
    }
    toggleReaction(message, name);
}

void ChatMessageActions::perform(
    const ClientChatMessage& message, ChatMessageCommand command, const QString& argument)
{
    if (!session_)
        return;
    // Measured again now, because a menu can have been open for a while since its own context was
    // taken.
    const ChatActionContext now = context();
    switch (command) {
    case ChatMessageCommand::toggleReaction:
        toggleReaction(message, argument);
        break;
    case ChatMessageCommand::reply: {
        const QString author = ChatMessageMenu::author(message, now.username);
        // A reply to one's own message asks for nothing: the author would be the user.
        if (!ChatMessageMenu::isMe(author, now.username))
            emit replyRequested(author);
        break;
    }
    case ChatMessageCommand::edit:
        emit editRequested(message);
        break;
    case ChatMessageCommand::copyText:
        copy(wholeBodyText(message));
        break;
    case ChatMessageCommand::copyMessage:
        copy(ChatMessageMenu::copyMessageText(message));
        break;
    case ChatMessageCommand::copyLink:
        copy(argument);
        break;
    case ChatMessageCommand::download:
        download(message);
        break;
    case ChatMessageCommand::deleteNow:
        // A message that has no number yet cannot be named to the session, so nothing is sent.
        // `confirmDelete` only emits its signal and deletes nothing itself.
        if (message.dbMessageId)
            session_->deleteMessage(*message.dbMessageId);
        break;
    case ChatMessageCommand::confirmDelete:
        emit deleteConfirmationRequested(message);
        break;
    case ChatMessageCommand::report:
        if (const auto target = ChatMessageMenu::reportTarget(message, now, false))
            emit reportRequested(*target);
        break;
    case ChatMessageCommand::block:
        // The item may name the user to block; without a name it is the message's author.
        emit blockRequested(argument.isEmpty() ? ChatMessageMenu::author(message, now.username) : argument);
        break;
    }
}

void ChatMessageActions::toggleReaction(const ClientChatMessage& message, const QString& name)
{
    // Needs a session, a numbered message and a name. Whether the call adds or removes is then
    // worked out from the reactions in the message passed in.
    if (!session_ || !message.dbMessageId || name.isEmpty())
        return;
    session_->toggleReaction(name, *message.dbMessageId, ChatMessageMenu::removesReaction(message, name));
}

void ChatMessageActions::copy(const QString& text)
{
    // The mode is given so that X11's separate selection buffer, pasted with the middle button,
    // stays as it is.
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void ChatMessageActions::download(const ClientChatMessage& message)
{
    if (!session_ || !message.attachmentURL)
        return;
    session_->fileTransferManager().startDownload(
        *message.attachmentURL, message.body, message.attachmentSize);
}

void ChatMessageActions::cardDelete(const ClientChatMessage& message)
{
    // The card's own entry point does not pass through `perform`, so the conditions are checked
    // here: a session, a number, and a message of the user's own.
    if (session_ && message.dbMessageId && ChatMessageMenu::isOwn(message, session_->username()))
        session_->deleteMessage(*message.dbMessageId);
}

void ChatMessageActions::cardReport(const ClientChatMessage& message)
{
    // The last argument is true for the card and false in `perform`. An empty target means there
    // is nothing to report, and no signal goes out.
    if (const auto target = ChatMessageMenu::reportTarget(message, context(), true))
        emit reportRequested(*target);
}

void ChatMessageActions::cardBlock(const ClientChatMessage& message)
{
    if (!message.username.isEmpty())
        emit blockRequested(message.username);
}

void ChatMessageActions::cardPreview(const QByteArray& data, const QString& filename)
{
    emit previewRequested(data, filename);
}

const ClientChatMessage* ChatMessageActions::findMessage(const ChatMessageList& messages, const QUuid& id)
{
    if (id.isNull())
        return nullptr;
    // Searched from the newest message back. The result points into the list itself, so it must
    // not be kept across a change of the list; a null id is never looked for.
    for (qsizetype row = messages.size() - 1; row >= 0; --row) {
        if (messages.at(row).id == id)
            return &messages.at(row);
    }
    return nullptr;
}

} // namespace tavren
