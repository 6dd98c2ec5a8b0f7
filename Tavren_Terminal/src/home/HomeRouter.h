#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/HomeTab.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace tavren {

class ChatNotifier;

// The home window's navigation: the tab it asks the window to show and the chat, mail and forums session
// shown inside it.  Every request for a session goes through one show rule, so that at most one session of
// each kind is shown inside the window and its tab comes forward.  Whether a session is shown inside at all
// is the actions' choice: a session closure that answers with no id has shown it elsewhere.
//
// Main thread only.  `tabChanged` follows every set of the tab, also to the value it had, so that the
// window selects it again after the user clicked elsewhere.
class HomeRouter : public QObject {
    Q_OBJECT

public:
    explicit HomeRouter(QObject* parent = nullptr);

    HomeTab tab() const { return tab_; }
    const std::optional<QUuid>& mail() const { return mail_; }
    const std::optional<QUuid>& chat() const { return chat_; }
    const std::optional<QUuid>& forums() const { return forums_; }

    void setTab(HomeTab tab);
    // An embedded view was closed: the caller ends the session afterwards.
    void clearMail();
    void clearChat();
    void clearForums();

    void showMail(const Favorite& favorite, const BoardActions& actions,
        const std::optional<BoardActions::MailReference>& message = {});
    void showChat(const Favorite& favorite, const BoardActions& actions,
        const std::optional<QString>& room = {}, const std::optional<QString>& partner = {});
    void showForums(const Favorite& favorite, const BoardActions& actions);

    // Takes the notifier's clicked notification, if any, and shows its chat for the favourite of the list
    // whose upper-case id text is exactly its "favorite" value.  The tap is used up even when nothing
    // matches.
    void consumePendingTap(
        ChatNotifier& notifier, const QList<Favorite>& favorites, const BoardActions& actions);
    void consumePendingTap(const QList<Favorite>& favorites, const BoardActions& actions);

signals:
    void tabChanged(tavren::HomeTab tab);
    void mailChanged();
    void chatChanged();
    void forumsChanged();

private:
    // Steps 2 to 4 of the rule, once a session closure answered with `id`.
    void show(const QUuid& id, std::optional<QUuid>& shown, const std::function<void(const QUuid&)>& end,
        HomeTab tab, void (HomeRouter::*changed)());

    HomeTab tab_ = HomeTab::boards;
    std::optional<QUuid> mail_;
    std::optional<QUuid> chat_;
    std::optional<QUuid> forums_;
};

} // namespace tavren
