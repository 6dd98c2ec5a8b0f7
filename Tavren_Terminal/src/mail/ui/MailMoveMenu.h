#pragma once

#include "boardsession/ui/ChatMenu.h"
#include "mail/MailTarget.h"

#include <QPointer>

namespace tavren {

class MailActions;

// "Move to": the board's folders the message can go to, each moving it when chosen.  It never starts a
// session: without a live one it offers Inbox, Junk and Trash alone.
class MailMoveMenu final : public ChatMenu {
    Q_OBJECT

public:
    MailMoveMenu(MailTarget target, QPointer<MailActions> actions, QWidget* parent = nullptr);
};

} // namespace tavren
