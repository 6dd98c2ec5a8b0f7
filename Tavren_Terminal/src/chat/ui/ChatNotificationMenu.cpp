/*
 * Turns the entries ChatNotificationModel::menu gives for one target into actions that send their
 * command through the session when triggered. An unmute entry becomes a plain action; an entry of
 * another kind becomes a submenu of mute durations and checkable levels. The preferences are read
 * once, while filling, so a later change shows only after the menu is filled anew.
 */
#include "chat/ui/ChatNotificationMenu.h"

#include "boardsession/ui/ChatMenu.h"
#include "chat/ChatNotificationModel.h"
#include "chat/ChatSession.h"
#include "platform/ui/Symbols.h"

#include <QActionGroup>
#include <QPointer>

namespace tavren {

void ChatNotificationMenu::fill(ChatMenu* menu, ChatSession& session, const QString& target)
{
    // The menu may outlive the session, so each handler holds this guarded pointer and does
    // nothing once it is null.
    QPointer<ChatSession> owner(&session);
    const auto items = ChatNotificationModel::menu(session.notifyPrefs(), target, session.scheduler().now());
    for (const ChatNotificationItem& item : items) {
        if (item.kind == ChatNotificationItem::Kind::unmute) {
            QObject::connect(menu->addAction(item.title), &QAction::triggered, menu, [owner, target] {
                if (owner)
                    owner->unmute(target);
            });
            continue;
        }
        ChatMenu* submenu = menu->addChatMenu(item.title);
        auto* levels = new QActionGroup(submenu);
        levels->setExclusive(true);
        for (const ChatNotificationItem& entry : item.items) {
            QAction* action = submenu->addAction(entry.title);
            // A mute duration is a command rather than a state, so it stays out of the exclusive
            // group and takes no check mark.
            if (entry.kind == ChatNotificationItem::Kind::mute) {
                QObject::connect(action, &QAction::triggered, submenu, [owner, target, d = entry.duration] {
                    if (owner)
                        owner->mute(target, d);
                });
                continue;
            }
            action->setCheckable(true);
            action->setChecked(entry.checked);
            action->setActionGroup(levels);
            QObject::connect(action, &QAction::triggered, submenu, [owner, target, level = entry.level] {
                if (owner)
                    owner->setNotifyLevel(target, level);
            });
        }
    }
}

} // namespace tavren
