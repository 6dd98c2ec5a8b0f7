#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/ChatLists.h"
#include "home/HomeSections.h"
#include "home/ui/HomeEmbeddedFace.h"
#include "home/ui/HomeListFace.h"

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
class Defaults;
class EmptyNote;
class FavoriteStatusMonitor;
class HomeInsetList;
class HomeRouter;
class HomeTabHeader;

// The home window's chat tab: the rooms and direct conversations of every Tavren board and a row per board,
// each opening the board's chat through the actions.  While the router shows a chat session that the
// application state holds, that session's chat view fills the tab instead; leaving it ends the session.
// Everything listed is read from the monitor's records and redrawn when they change.
class ChatTab : public QWidget {
    Q_OBJECT

public:
    // The view of a live chat session for the embedded face; `close` leaves it.  None: the chat window's.
    using ChatViewMaker
        = std::function<QWidget*(const QUuid& sessionID, std::function<void()> close, QWidget* parent)>;

    struct Services {
        Defaults* defaults = nullptr; // where closed conversations are kept; the standard settings when none
        ChatViewMaker chatView;
    };

    // `favorites`: the Tavren boards in stored order.
    ChatTab(AppState* state, FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions,
        HomeRouter& router, Services services, QWidget* parent = nullptr);
    ChatTab(AppState* state, FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions,
        HomeRouter& router, QWidget* parent = nullptr);

    void setFavorites(const QList<Favorite>& favorites);

    // As last derived.
    const QList<home::RoomEntry>& rooms() const { return rooms_; }
    const QList<home::DMEntry>& visibleDMs() const { return dms_; }
    const QList<home::HomeSection>& sections() const { return sections_; }

    // Asks for the board's chat and shows it in the tab when the action answers with a session.
    void showChat(
        const Favorite& favorite, const std::optional<QString>& room, const std::optional<QString>& dm);
    // The menu of a conversation row: "Close Conversation" alone.
    QMenu* makeConversationMenu(const home::DMEntry& entry, QWidget* parent);

    HomeTabHeader* header() const { return listFace_->header(); }
    HomeInsetList* list() const { return listFace_->list(); }
    EmptyNote* emptyNote() const { return listFace_->emptyNote(); }
    // The session's chat view while it fills the tab, else null.
    QWidget* embeddedView() const { return embeddedView_; }
    // The bar's way back to the list, while the chat view is shown.
    QToolButton* leaveButton() const;
    bool showsEmbedded() const;

    // Reads the records again and refills the list.
    void rebuild();

private:
    void updateEmbedded();
    QWidget* makeEmbeddedFace(const QUuid& sessionID, QWidget* view);
    void leaveEmbedded(const QUuid& sessionID);
    QWidget* makeChatView(const QUuid& sessionID);
    Defaults& defaults() const;

    QPointer<AppState> state_;
    QPointer<FavoriteStatusMonitor> monitor_;
    QList<Favorite> favorites_;
    BoardActions actions_;
    HomeRouter& router_;
    Services services_;

    QList<home::RoomEntry> rooms_;
    QList<home::DMEntry> dms_;
    QList<home::HomeSection> sections_;

    QStackedWidget* faces_ = nullptr;
    HomeListFace* listFace_ = nullptr;
    std::optional<HomeEmbeddedFace> embedded_; // the bar and the view
    QWidget* embeddedView_ = nullptr;
};

} // namespace tavren
