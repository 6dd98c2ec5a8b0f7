/*
 * One pass over the list: a Tavren match is returned at once, an ordinary one only remembered in
 * case none follows.
 */
#include "shell/ui/FavoriteSummary.h"

namespace tavren {

std::optional<FavoriteSummary> favoriteForHost(const QList<FavoriteSummary>& favorites, const QString& host)
{
    std::optional<FavoriteSummary> first;
    for (const FavoriteSummary& each : favorites) {
        if (each.host.toLower() != host)
            continue;
        if (each.isTavren)
            return each;
        if (!first)
            first = each;
    }
    return first;
}

} // namespace tavren
