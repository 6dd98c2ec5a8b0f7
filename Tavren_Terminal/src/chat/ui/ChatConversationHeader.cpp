/*
 * Shows which channel or person is on view and offers a bell with the notification choices for it.
 * Changes of the conversation, its name, the person or the preferences all lead to refresh, which
 * reads the session again and sets the text, the bell's symbol and whether the bell shows. The
 * bell's menu is filled from the session only on opening. Blocking is not done here: the menu
 * emits signals for it.
 */
#include "chat/ui/ChatConversationHeader.h"

#include "boardsession/ui/ChatMenu.h"
#include "chat/ChatNotificationModel.h"
#include "chat/ChatSession.h"
#include "chat/ui/ChatNotificationMenu.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/TextStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ChatConversationHeader::ChatConversationHeader(ChatSession& session, QWidget* parent)
    : QWidget(parent)
    , session_(&session)
    , label_(new QLabel(this))
    , bell_(new QToolButton(this))
{
    setObjectName(u"conversationHeader"_s);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 8, 4);
    label_->setFont(textStyleFont(TextStyle::subheadline, font()));
    label_->setTextFormat(Qt::PlainText);
    QPalette secondary = label_->palette();
    secondary.setColor(QPalette::WindowText, namedColor(NamedColor::secondary, secondary));
    label_->setPalette(secondary);
    // Ignoring the text's own width keeps a long topic from widening the window. The label takes
    // whatever the bell leaves.
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label_, 1);
    bell_->setObjectName(u"bellMenu"_s);
    bell_->setAutoRaise(true);
    bell_->setToolTip(u"Notifications for this conversation"_s);
    bell_->setAccessibleName(u"Notifications"_s);
    bell_->setPopupMode(QToolButton::InstantPopup);
    bell_->setIconSize({ 16, 16 });
    bell_->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    // The menu is built each time it opens, so that its checks and mutes are those of that moment.
    auto* menu = new ChatMenu(QString(), bell_);
    // clear() removes the actions but not the submenus, which are children of the menu and would
    // pile up with each opening. Only direct children are deleted, since deeper ones go with their
    // parents and would otherwise be deleted twice.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        qDeleteAll(menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
        fillBellMenu(menu);
    });
    bell_->setMenu(menu);
    row->addWidget(bell_);
    for (auto signal : { &ChatSession::conversationChanged, &ChatSession::notifyPrefsChanged })
        connect(&session, signal, this, &ChatConversationHeader::refresh);
    connect(&session, &AppChatSession::chatChannelNameChanged, this, &ChatConversationHeader::refresh);
    connect(&session, &AppChatSession::viewingDMUserChanged, this, &ChatConversationHeader::refresh);
    refresh();
}

QString ChatConversationHeader::text() const
{
    return label_->text();
}

// The text and the target are worked out separately: the text uses the channel's topic, the target
// its name. Without a target the bell is hidden and its symbol emptied, while the old icon stays
// unseen. The current time is part of the choice of symbol.
void ChatConversationHeader::refresh()
{
    if (!session_)
        return;
    label_->setText(
        ChatNotificationModel::headerText(session_->viewingDMUser(), session_->chatChannelTopic()));
    const auto target
        = ChatNotificationModel::notificationTarget(session_->viewingDMUser(), session_->chatChannelName());
    bell_->setVisible(target.has_value());
    bellSymbol_ = target
        ? ChatNotificationModel::bellSymbol(session_->notifyPrefs(), *target, session_->scheduler().now())
        : QString();
    if (target)
        bell_->setIcon(QIcon(symbolPixmap(
            bellSymbol_, 16, namedColor(NamedColor::secondary, palette()), devicePixelRatioF())));
}

// Makes a separate menu with the same contents as the bell's own. Without a parent, the caller has
// to delete it.
ChatMenu* ChatConversationHeader::bellMenu(QWidget* parent)
{
    auto* menu = new ChatMenu(QString(), parent);
    fillBellMenu(menu);
    return menu;
}

// Only adds entries, so a menu used again must be cleared first. Without a session or a target it
// stays empty.
void ChatConversationHeader::fillBellMenu(ChatMenu* menu)
{
    if (!session_)
        return;
    const auto target
        = ChatNotificationModel::notificationTarget(session_->viewingDMUser(), session_->chatChannelName());
    if (!target)
        return;
    ChatNotificationMenu::fill(menu, *session_, *target);
    menu->addSeparator();
    // Only a conversation with one person offers to block. The name is copied into the action, so
    // a later change of conversation cannot turn the block on someone else.
    if (const auto& user = session_->viewingDMUser()) {
        QAction* block = menu->addAction(u"Block "_s + *user + u"\u2026"_s);
        ChatMenu::setDestructive(block);
        connect(block, &QAction::triggered, this, [this, name = *user] { emit blockRequested(name); });
    }
    connect(menu->addAction(u"Blocked People\u2026"_s), &QAction::triggered, this,
        [this] { emit blockedPeopleRequested(); });
}

} // namespace tavren
