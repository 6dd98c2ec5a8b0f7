/*
 * Keeps the ids of the mail, chat and forums sessions shown in the home window, and the tab in
 * front. The show methods for a favourite ask the given actions for a session id; `show` then ends
 * the replaced session, stores the new id, signals the change and sets the tab, in that order. The
 * clear methods only forget an id and signal it. A notification tap is matched to a favourite and
 * takes the same path through showChat.
 */
#include "home/HomeRouter.h"

#include "notifications/ChatNotifier.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

std::optional<QString> tapText(const QVariantMap& tap, QLatin1StringView key)
{
    const auto found = tap.constFind(key);
    // A missing key and a value of another type both read as absent; toString alone would turn a
    // number into text.
    if (found == tap.constEnd() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    return found->toString();
}

} // namespace

HomeRouter::HomeRouter(QObject* parent)
    : QObject(parent)
{
}

void HomeRouter::setTab(HomeTab tab)
{
    tab_ = tab;
    emit tabChanged(tab_);
}

void HomeRouter::clearMail()
{
    if (!mail_)
        return;
    // Reset before the signal, so that a slot reading mail() already finds it empty.
    mail_.reset();
    emit mailChanged();
}

void HomeRouter::clearChat()
{
    if (!chat_)
        return;
    chat_.reset();
    emit chatChanged();
}

void HomeRouter::clearForums()
{
    if (!forums_)
        return;
    forums_.reset();
    emit forumsChanged();
}

void HomeRouter::show(const QUuid& id, std::optional<QUuid>& shown,
    const std::function<void(const QUuid&)>& end, HomeTab tab, void (HomeRouter::*changed)())
{
    // A repeated request for the session already shown must not end it, since it is the one about
    // to be shown.
    if (shown && *shown != id && end)
        end(*shown);
    // Compared before the assignment, after which the two would always be equal. The same id again
    // gives no changed signal, yet the tab is still set below.
    const bool differs = shown != id;
    shown = id;
    if (differs)
        emit(this->*changed)();
    setTab(tab);
}

void HomeRouter::showMail(const Favorite& favorite, const BoardActions& actions,
    const std::optional<BoardActions::MailReference>& message)
{
    if (!actions.mailSession)
        return;
    // No id leaves the shown session and the tab as they were.
    if (const std::optional<QUuid> id = actions.mailSession(favorite, message))
        show(*id, mail_, actions.endMail, HomeTab::inbox, &HomeRouter::mailChanged);
}

void HomeRouter::showChat(const Favorite& favorite, const BoardActions& actions,
    const std::optional<QString>& room, const std::optional<QString>& partner)
{
    if (!actions.chatSession)
        return;
    if (const std::optional<QUuid> id = actions.chatSession(favorite, room, partner))
        show(*id, chat_, actions.endChat, HomeTab::chat, &HomeRouter::chatChanged);
}

void HomeRouter::showForums(const Favorite& favorite, const BoardActions& actions)
{
    if (!actions.forumsSession)
        return;
    if (const std::optional<QUuid> id = actions.forumsSession(favorite))
        show(*id, forums_, actions.endForums, HomeTab::boards, &HomeRouter::forumsChanged);
}

void HomeRouter::consumePendingTap(
    ChatNotifier& notifier, const QList<Favorite>& favorites, const BoardActions& actions)
{
    const std::optional<QVariantMap> tap = notifier.takePendingTap();
    if (!tap)
        return;
    const std::optional<QString> wanted = tapText(*tap, "favorite"_L1);
    if (!wanted)
        return;
    // Exact text: the ids the notifier hands out are upper case, and nothing else names a favourite.
    for (const Favorite& favorite : favorites) {
        if (Favorite::idText(favorite.id) == *wanted) {
            showChat(favorite, actions, tapText(*tap, "room"_L1), tapText(*tap, "dm"_L1));
            return;
        }
    }
}

void HomeRouter::consumePendingTap(const QList<Favorite>& favorites, const BoardActions& actions)
{
    consumePendingTap(ChatNotifier::shared(), favorites, actions);
}

} // namespace tavren
