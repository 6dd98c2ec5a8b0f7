/*
 * Gives each terminal session a random id at construction and keeps its favourite, if any.
 */
#include "app/AppTerminalSession.h"

namespace tavren {

AppTerminalSession::AppTerminalSession(std::optional<Favorite> favorite, QObject* parent)
    : QObject(parent)
    , id_(QUuid::createUuid())
    , favorite_(std::move(favorite))
{
}

AppTerminalSession::~AppTerminalSession() = default;

} // namespace tavren
