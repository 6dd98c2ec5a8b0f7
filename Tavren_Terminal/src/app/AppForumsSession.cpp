/*
 * Gives a forums session its random id and its favourite, both unchanged from then on.
 */
#include "app/AppForumsSession.h"

namespace tavren {

AppForumsSession::AppForumsSession(Favorite favorite, QObject* parent)
    : QObject(parent)
    , id_(QUuid::createUuid())
    , favorite_(std::move(favorite))
{
}

AppForumsSession::~AppForumsSession() = default;

} // namespace tavren
