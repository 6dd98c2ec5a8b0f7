/*
 * Fills itself once, when constructed, from the live session's custom folders and the message's
 * present folder; a folder added later does not appear in it.
 */
#include "mail/ui/MailMoveMenu.h"

#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "platform/ui/Symbols.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

MailMoveMenu::MailMoveMenu(MailTarget target, QPointer<MailActions> actions, QWidget* parent)
    : ChatMenu(u"Move to"_s, parent)
{
    const MailSession* session = target.existingSession();
    const QList<MailFolder> folders = session ? session->customFolders() : QList<MailFolder>();
    for (const MailActions::MoveTarget& destination : MailActions::moveTargets(folders, target.folder)) {
        QAction* item
            = addAction(symbolIcon(destination.symbol, palette().color(QPalette::Text)), destination.title);
        // The target and folder are held by value, while the actions pointer is weak and is
        // checked when the item is chosen.
        connect(item, &QAction::triggered, this, [target, actions, folder = destination.folder] {
            if (actions)
                actions->move(target, folder);
        });
    }
}

} // namespace tavren
