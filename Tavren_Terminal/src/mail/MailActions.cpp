#include "mail/MailActions.h"

#include "mail/MailSession.h"

namespace tavren {

MailActions::MailActions(QObject* parent)
    : QObject(parent)
{
}

void MailActions::setCompose(std::optional<Compose> compose)
{
    const bool changed
        = compose_.has_value() != compose.has_value() || (compose && compose_->state.id != compose->state.id);
    compose_ = std::move(compose);
    if (changed)
        emit composeChanged();
}

void MailActions::whenConnected(MailSession& session, std::function<void()> request)
{
    if (session.isMailConnected())
        request();
    else
        session.onConnected.append(std::move(request));
}

} // namespace tavren
