#include "mail/ui/MailActionsHost.h"

#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "mail/ui/ComposeWindow.h"

namespace tavren {

MailActionsHost::MailActionsHost(MailActions& actions, Opener open, QObject* parent)
    : QObject(parent)
    , actions_(actions)
    , open_(open ? std::move(open) : Opener([](MailSession& session, const ComposeEmailState& state) {
        ComposeWindow::open(session, state);
    }))
{
    connect(&actions_, &MailActions::composeChanged, this, &MailActionsHost::composeChanged);
}

void MailActionsHost::composeChanged()
{
    if (!actions_.compose())
        return;
    const MailActions::Compose request = *actions_.compose();
    actions_.setCompose(std::nullopt);
    if (request.session)
        open_(*request.session, request.state);
}

} // namespace tavren
