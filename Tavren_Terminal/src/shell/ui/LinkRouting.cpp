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
    return { openForumsLink(state, *link) };
}

QList<QUrl> linksFromArguments(const QStringList& arguments)
{
    QList<QUrl> links;
    for (const QString& argument : arguments) {
        const QUrl url(argument, QUrl::StrictMode);
        if (url.isValid() && url.scheme().toLower() == QLatin1String("tavren"))
            links.append(url);
    }
    return links;
}

} // namespace tavren
