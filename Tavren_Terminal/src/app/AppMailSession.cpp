/*
 * Fixes a mail session's id and favourite at construction; connecting is left to derived classes.
 */
#include "app/AppMailSession.h"

namespace tavren {

AppMailSession::AppMailSession(Favorite favorite, QObject* parent)
    : QObject(parent)
    , id_(QUuid::createUuid())
    , favorite_(std::move(favorite))
{
}

AppMailSession::~AppMailSession() = default;

} // namespace tavren
