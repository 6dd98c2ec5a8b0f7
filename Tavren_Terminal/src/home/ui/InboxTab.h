#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/HomeRoute.h"
#include "home/HomeSections.h"
#include "home/InboxLists.h"
#include "home/ui/HomeEmbeddedFace.h"
#include "home/ui/HomeListFace.h"
#include "mail/MailTarget.h"
#include "mail/ui/MailActionsHost.h"
#include "mail/ui/MailMessageRow.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QStackedWidget;
class QToolButton;

namespace tavren {

class AppState;
class EmptyNote;
class FavoriteStatusMonitor;
class HomeInsetList;
class HomeMailSessions;
class HomeRouter;
class HomeTabHeader;
class EmailRowView;
class InboxMailList;
class InboxMailModel;
class MailActions;
class MailRowControls;

// The home window's inbox tab: the recent mail of every Tavren board, newest first, and a mailbox row per
// board.  A message row acts on the message through the mail window's row actions, on the board's open mail
// session or a background one kept by the frame's HomeMailSessions; what a row action changes is mirrored
// into the board's record at once, so the list and the counts follow before the next check.  Clicking a row
// asks the actions for the board's mail; while the router shows a mail session that the application state
// holds, that session's mail view fills the tab.
class InboxTab : public QWidget {
    Q_OBJECT

public:
    enum class MailPane { split, list, message };
    // The view of a live mail session: the embedded face (`split`, with `close`) or a page of the tab's
    // stack (`list` or `message`, with `push` for a chosen message).  None: the mail window's own view.
    using MailViewMaker = std::function<QWidget*(const QUuid& sessionID, MailPane pane,
        std::function<void(const QUuid&)> push, std::function<void()> close, QWidget* parent)>;

    struct Services {
        MailViewMaker mailView;
        MailActionsHost::Opener openCompose; // a compose window when none
    };

    // `favorites`: the Tavren boards in stored order.
    InboxTab(AppState* state, FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions,
        HomeRouter& router, HomeMailSessions& sessions, Services services, QWidget* parent = nullptr);
    ~InboxTab() override;

    void setFavorites(const QList<Favorite>& favorites);

    // As last derived.
    const QList<home::RecentMail>& recentMail() const { return recent_; }
    const QList<home::HomeSection>& sections() const { return sections_; }
    MailTarget mailTarget(const home::RecentMail& entry) const;
    MailActions& mailActions() const { return *mailActions_; }

    // The mail window's row of an entry: its target, the tab's actions, the board's name with two or more
    // boards, and a tap that asks for the board's mail with the message.
    MailMessageRow messageRow(const home::RecentMail& entry);
    // The row of the "Recent" list at `index`; none for an index without an entry.
    std::optional<MailMessageRow> messageRow(const QModelIndex& index);
    // The row's menu: the mail window's menu for the entry's message.
    QMenu* makeMessageMenu(const home::RecentMail& entry, QWidget* parent);

    // The tab's own navigation stack, for the mail views shown in it.
    const QList<HomeRoute>& path() const { return path_; }
    void push(const HomeRoute& route);
    void back();

    HomeTabHeader* header() const { return listFace_->header(); }
    HomeInsetList* list() const { return listFace_->list(); }
    EmptyNote* emptyNote() const { return listFace_->emptyNote(); }
    // The "Recent" rows: the mail window's row view on a list of the entries in order, with the mail
    // window's row controls (menu, hover buttons, tap).  The list stays across rebuilds.
    InboxMailList* messageList() const { return messageList_; }
    InboxMailModel* messageModel() const { return messageModel_; }
    MailRowControls* rowControls() const { return rowControls_; }
    MailActionsHost* actionsHost() const { return actionsHost_; }
    QWidget* embeddedView() const { return embedded_->face(); }
    QWidget* routePage() const { return routePage_; }
    bool showsEmbedded() const;

    // Reads the records again and refills the list.
    void rebuild();

private:
    void installMailCallbacks();
    void buildMessageList();
    void fillMessageList();
    void updateEmbedded();
    void leaveEmbedded(const QUuid& sessionID);
    void showTop();
    QWidget* makeMailView(const QUuid& sessionID, MailPane pane);
    std::optional<Favorite> listedBoard(const QUuid& favoriteID) const;

    QPointer<AppState> state_;
    QPointer<FavoriteStatusMonitor> monitor_;
    QList<Favorite> favorites_;
    BoardActions actions_;
    HomeRouter& router_;
    HomeMailSessions& sessions_;
    Services services_;
    MailActions* mailActions_;
    QList<HomeRoute> path_;

    QList<home::RecentMail> recent_;
    QList<home::HomeSection> sections_;

    MailActionsHost* actionsHost_ = nullptr;
    InboxMailModel* messageModel_ = nullptr;
    EmailRowView* rowView_ = nullptr;
    InboxMailList* messageList_ = nullptr;
    MailRowControls* rowControls_ = nullptr;

    QStackedWidget* faces_ = nullptr;
    HomeListFace* listFace_ = nullptr;
    QToolButton* back_ = nullptr;
    QWidget* routePage_ = nullptr;
    std::optional<HomeEmbeddedFace> embedded_;
};

} // namespace tavren
