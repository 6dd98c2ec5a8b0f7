#include "home/HomeRoute.h"

#include <QHashFunctions>

namespace tavren {

namespace {

struct PayloadHash {
    size_t seed;
    size_t operator()(const HomeRoute::Board& c) const { return qHash(c.favoriteID, seed); }
    size_t operator()(const HomeRoute::Forums& c) const { return qHash(c.sessionID, seed); }
    size_t operator()(const HomeRoute::Forum& c) const { return qHashMulti(seed, c.sessionID, c.forumID); }
    size_t operator()(const HomeRoute::Thread& c) const { return qHashMulti(seed, c.sessionID, c.rootID); }
    size_t operator()(const HomeRoute::Mail& c) const { return qHash(c.sessionID, seed); }
    size_t operator()(const HomeRoute::Message& c) const { return qHash(c.sessionID, seed); }
};

} // namespace

size_t qHash(const HomeRoute& route, size_t seed)
{
    // The case takes part, so that a forums route and a mail route of one id differ.
    const size_t payload = std::visit(PayloadHash { seed }, route.value);
    return qHashMulti(seed, route.value.index(), payload);
}

} // namespace tavren
