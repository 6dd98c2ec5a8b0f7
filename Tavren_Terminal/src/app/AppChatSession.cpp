/*
 * Keeps a favorite, a fresh random id and two optional names for a chat session, and signals a
 * change of either name only when the new value differs, nullopt included.
 */
#include "app/AppChatSession.h"

namespace tavren {

AppChatSession::AppChatSession(Favorite favorite, QObject* parent)
    : QObject(parent)
    , id_(QUuid::createUuid())
    , favorite_(std::move(favorite))
{
}

AppChatSession::~AppChatSession() = default;

void AppChatSession::setChatChannelName(const std::optional<QString>& name)
{
    if (name == chatChannelName_)
        return;
    // Stored before the signal, so slots run with the new value in place.
    chatChannelName_ = name;
    emit chatChannelNameChanged();
}

void AppChatSession::setViewingDMUser(const std::optional<QString>& user)
{
    if (user == viewingDMUser_)
        return;
    viewingDMUser_ = user;
    emit viewingDMUserChanged();
}

} // namespace tavren
