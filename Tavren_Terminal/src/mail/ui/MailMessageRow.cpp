/*
 * Turns one message's target, and the list's selection if it has one, into a menu, and a chosen
 * item back into calls on MailActions. MailRowItems decides which items appear; contextMenu only
 * builds widgets for them. Apart from the move submenu, a choice goes through perform, which
 * handles the selection's delete here and forwards other actions for the single target.
 */
#include "mail/ui/MailMessageRow.h"

#include "boardsession/ui/ChatMenu.h"
#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "mail/ui/MailMoveMenu.h"
#include "platform/ui/Symbols.h"

#include <algorithm>

namespace tavren {

QList<MailRowItem> MailMessageRow::menuItems() const
{
    // Stays nullopt where the list has no multiple selection, which is not the same as an empty
    // one.
    std::optional<QSet<qint64>> ids;
    if (selection && selection->get)
        ids = selection->get();
    return MailRowItems::contextMenu(target, ids);
}

QMenu* MailMessageRow::contextMenu(QWidget* parent) const
{
    auto* menu = new ChatMenu(QString(), parent);
    for (const MailRowItem& item : menuItems()) {
        if (item.action == MailRowAction::divider) {
            menu->addSeparator();
            continue;
        }
        if (item.action == MailRowAction::moveMenu) {
            menu->addMenu(new MailMoveMenu(target, actions, menu));
            continue;
        }
        QAction* action = menu->addAction(item.text);
        if (!item.symbol.isEmpty())
            action->setIcon(symbolIcon(item.symbol, menu->palette().color(QPalette::Text)));
        ChatMenu::setDestructive(action, item.destructive);
        // The row is copied into the handler, since the value this was called on may be gone when
        // the user chooses.
        QObject::connect(action, &QAction::triggered, menu, [row = *this, item] { row.perform(item); });
    }
    return menu;
}

void MailMessageRow::perform(const MailRowItem& item) const
{
    if (item.action == MailRowAction::removeSelection) {
        deleteSelection();
        return;
    }
    if (actions)
        actions->perform(item.action, target);
}

void MailMessageRow::deleteSelection() const
{
    if (!selection)
        return;
    MailSession* session = target.existingSession();
    if (session && actions) {
        QList<qint64> ids = selection->get ? selection->get().values() : QList<qint64>();
        // A set gives its values in no fixed order; sorting makes the deletes run by ascending id.
        std::sort(ids.begin(), ids.end());
        for (qint64 id : ids) {
            // Asked for anew for each id, so that a delete that changes the list leaves no stale
            // iterator behind.
            const QList<ClientEmail>& list = session->emailList();
            const auto entry = std::find_if(
                list.begin(), list.end(), [id](const ClientEmail& email) { return email.id == id; });
            if (entry == list.end())
                continue;
            actions->deleteMessage(MailTarget::inSession(*session, *entry, target.folder));
        }
    }
    if (selection->set)
        selection->set({});
}

} // namespace tavren
