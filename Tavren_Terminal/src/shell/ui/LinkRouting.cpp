/*
 * Turns a URL into a decision about which window to show. The link is parsed, its host is matched
 * to a favourite, and only a Tavren board goes on to have a session opened and aimed at the
 * thread. Nothing here shows a window; the caller acts on the result.
 */
#include "shell/ui/LinkRouting.h"

#include "shell/ui/AppShellState.h"
#include "shell/ui/FavoriteSummary.h"

namespace tavren {

std::optional<QUuid> openForumsLink(AppShellState& state, const ForumsLink& link)
{
    const std::optional<FavoriteSummary> favorite = favoriteForHost(state.favorites(), link.host);
    if (!favorite)
        return std::nullopt;
    const std::optional<QUuid> sessionID = state.createForumsSession(favorite->id);
    // An id alone is not enough: the session must also be found among the forums sessions before
    // it is aimed at a thread.
    if (!sessionID || !state.session(Scene::forums, *sessionID))
        return std::nullopt;
    state.openForumsThread(*sessionID, link.forum, link.thread);
    return sessionID;
}

LinkRoute routeIncomingLink(const QUrl& url, AppShellState& state)
{
    const std::optional<ForumsLink> link = ForumsLink::fromUrl(url);
    if (!link)
        return {};
    const std::optional<FavoriteSummary> favorite = favoriteForHost(state.favorites(), link->host);
    if (!favorite || !favorite->isTavren)
        return { std::nullopt, link->host };
    // If no session results, both members stay absent: the board is known, so no unmatched host is
    // reported.
    return { openForumsLink(state, *link), std::nullopt };
}

UnmatchedLinkText unmatchedLinkText(const QString& host)
{
    return { QStringLiteral("No saved Tavren board matches \u201C%1\u201D.").arg(host),
        QStringLiteral("Add the board to your favorites to open its links here."),
        QStringLiteral("Add Favorite\u2026") };
}

QList<QUrl> linksFromArguments(const QStringList& arguments)
{
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        // Options and file paths among the arguments fail one of these two tests. The rest of the
        // link is judged later, by routeIncomingLink.
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().toLower() == QLatin1String("tavren"))
            links.append(url);
    }
    return links;
}

} // namespace tavren
