/*
 * Switches the chat tab between a list of conversations and one embedded chat session. The list is
 * derived afresh from the favourites and the monitor's records whenever either changes, or when a
 * stored closed conversation does. A click on a row only tells the router; the router's signal
 * then leads back to the embedding update, which picks the face to show. Leaving goes the same way
 * round: the route is cleared, then the session is ended through the board actions.
 */
#include "home/ui/ChatTab.h"

#include "app/AppState.h"
#include "chat/ChatSession.h"
#include "chat/ClosedDMStore.h"
#include "chat/ui/ClientChatView.h"
#include "home/HomeRouter.h"
#include "home/StatusText.h"
#include "home/ui/BoardListRow.h"
#include "home/ui/ChatRow.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/HomeInsetList.h"
#include "home/ui/HomeListFace.h"
#include "platform/Defaults.h"
#include "platform/ui/Symbols.h"
#include "status/FavoriteStatusMonitor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ChatTab::ChatTab(AppState* state, FavoriteStatusMonitor* monitor, QList<Favorite> favorites,
    BoardActions actions, HomeRouter& router, Services services, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , monitor_(monitor)
    , favorites_(std::move(favorites))
    , actions_(std::move(actions))
    , router_(router)
    , services_(std::move(services))
{
    setObjectName(u"chatTab"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    column->addWidget(faces_);

    listFace_ = new HomeListFace(
        u"Chat"_s,
        { u"No Tavren Boards"_s, u"bubble.left.and.bubble.right"_s,
            u"Chat on your Tavren boards starts here."_s },
        this,
        [this] {
            if (actions_.refresh)
                actions_.refresh();
        },
        faces_);
    faces_->addWidget(listFace_);
    // Needs both the stack and the list face, and has to be in place before the first embedding
    // update, since the methods below dereference it unchecked.
    embedded_.emplace(faces_, listFace_);

    if (monitor_) {
        connect(monitor_, &FavoriteStatusMonitor::statusesChanged, this, &ChatTab::rebuild);
        connect(monitor_, &FavoriteStatusMonitor::openViewsChanged, this, &ChatTab::rebuild);
    }
    // A conversation closed or reopened in a chat window shows here at once.
    connect(&defaults(), &Defaults::changed, this, [this](const QString& key) {
        // Matched by prefix, so one handler covers the keys that begin this way and other settings
        // cause no rebuild.
        if (key.startsWith(ClosedDMStore::storeKey(QString())))
            rebuild();
    });
    connect(&router_, &HomeRouter::chatChanged, this, &ChatTab::updateEmbedded);
    if (state_)
        connect(state_, &AppState::chatSessionsChanged, this, &ChatTab::updateEmbedded);
    // The signals report later changes only, so both faces are brought up to date once by hand;
    // the router may already hold a chat.
    rebuild();
    updateEmbedded();
}

ChatTab::ChatTab(AppState* state, FavoriteStatusMonitor* monitor, QList<Favorite> favorites,
    BoardActions actions, HomeRouter& router, QWidget* parent)
    : ChatTab(state, monitor, std::move(favorites), std::move(actions), router, Services {}, parent)
{
}

Defaults& ChatTab::defaults() const
{
    return services_.defaults ? *services_.defaults : Defaults::standard();
}

void ChatTab::setFavorites(const QList<Favorite>& favorites)
{
    // An equal list returns early, which spares remaking every row.
    if (favorites == favorites_)
        return;
    favorites_ = favorites;
    rebuild();
}

// Recomputes rooms, messages and sections together from one lookup, then makes all rows anew; no
// row is updated in place.
void ChatTab::rebuild()
{
    const home::StatusLookup lookup = home::monitorLookup(monitor_);
    rooms_ = home::rooms(favorites_, lookup);
    dms_ = home::visibleDMs(favorites_, lookup, defaults());
    sections_ = home::chatSections(rooms_, dms_, favorites_);
    HomeInsetList* list = listFace_->list();
    // Cleared before the empty check, so removing the last favourite leaves no old rows behind the
    // empty note.
    list->clear();
    listFace_->showList(!favorites_.isEmpty());
    if (favorites_.isEmpty())
        return;
    // With a single favourite every row would name the same board, so the name is asked for only
    // from two on.
    const bool showBoard = favorites_.size() >= 2;
    for (const home::HomeSection& section : std::as_const(sections_)) {
        QList<QWidget*> rows;
        switch (section.kind) {
        case home::HomeSection::Kind::rooms:
            for (const home::RoomEntry& entry : std::as_const(rooms_)) {
                auto* row = new ChatRow(home::roomRow(entry, showBoard));
                // The entry is captured by value: the click comes long after this loop, when its
                // reference would no longer be valid.
                connect(row, &ChatRow::clicked, this, [this, entry] {
                    const home::ChatRequest request = home::roomRequest(entry);
                    showChat(entry.favorite, request.room, request.dm);
                });
                rows.append(row);
            }
            break;
        case home::HomeSection::Kind::messages:
            for (const home::DMEntry& entry : std::as_const(dms_)) {
                auto* row = new ChatRow(home::dmRow(entry, showBoard));
                connect(row, &ChatRow::clicked, this, [this, entry] {
                    const home::ChatRequest request = home::dmRequest(entry);
                    showChat(entry.favorite, request.room, request.dm);
                });
                row->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(
                    row, &ChatRow::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
                        QMenu* menu = makeConversationMenu(entry, row);
                        // popup() returns at once, so the menu has to delete itself on closing.
                        // Otherwise each right-click would leave another menu attached to the row
                        // for as long as the row lives.
                        menu->setAttribute(Qt::WA_DeleteOnClose);
                        menu->popup(row->mapToGlobal(at));
                    });
                rows.append(row);
            }
            break;
        case home::HomeSection::Kind::boards:
            for (const Favorite& favorite : std::as_const(favorites_)) {
                const std::optional<boardstatus::Status> status = lookup(favorite);
                auto* row = new BoardListRow(
                    favorite, status, home::chatLine(status), home::chatBoardUnread(status));
                connect(row, &BoardListRow::clicked, this,
                    [this, favorite] { showChat(favorite, std::nullopt, std::nullopt); });
                rows.append(row);
            }
            break;
        // These kinds get no rows on this tab. They are listed so that the switch names them
        // openly.
        case home::HomeSection::Kind::recent:
        case home::HomeSection::Kind::mailboxes:
            break;
        }
        list->addSection(section.header, rows);
    }
}

QMenu* ChatTab::makeConversationMenu(const home::DMEntry& entry, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* close = menu->addAction(
        symbolIcon(u"xmark"_s, palette().color(QPalette::WindowText)), home::closeConversationTitle);
    close->setObjectName(u"closeConversation"_s);
    // Drawn as the destructive choice where the style knows one; the property names it for everyone else.
    close->setProperty("destructive", true);
    // The action keeps its own copies and a guarded pointer, so it depends on neither the entry
    // nor the row, and does nothing if the monitor is gone by the time it is chosen.
    QPointer<FavoriteStatusMonitor> monitor = monitor_;
    const QString with = entry.dm.with;
    const Favorite favorite = entry.favorite;
    connect(close, &QAction::triggered, this, [monitor, with, favorite] {
        if (monitor)
            monitor->closeDM(with, favorite);
    });
    return menu;
}

// Nothing is switched here: the face changes only when the router reports its new chat and
// updateEmbedded() runs.
void ChatTab::showChat(
    const Favorite& favorite, const std::optional<QString>& room, const std::optional<QString>& dm)
{
    router_.showChat(favorite, actions_, room, dm);
}

QToolButton* ChatTab::leaveButton() const
{
    // Found by the object name that makeEmbeddedFace() sets; null while no embedded face exists.
    return embedded_->face() ? embedded_->face()->findChild<QToolButton*>(u"leaveChat"_s) : nullptr;
}

bool ChatTab::showsEmbedded() const
{
    return embedded_->showsEmbedded();
}

QWidget* ChatTab::makeChatView(const QUuid& sessionID)
{
    // The view keeps this callback and may call it late, so it checks that the tab still exists.
    QPointer<ChatTab> self(this);
    std::function<void()> close = [self, sessionID] {
        if (self)
            self->leaveEmbedded(sessionID);
    };
    // A supplied factory takes precedence and needs no ChatSession, while the fallback does and
    // gives null for a session that is gone or of another type.
    if (services_.chatView)
        return services_.chatView(sessionID, std::move(close), faces_);
    auto* session = state_ ? qobject_cast<ChatSession*>(state_->chatSession(sessionID)) : nullptr;
    if (!session)
        return nullptr;
    // A session can only have come from state_, which is why state_ is dereferenced here without
    // another check.
    return new ClientChatView(*session, *state_, std::move(close), services_.defaults, faces_);
}

void ChatTab::updateEmbedded()
{
    const std::optional<QUuid> wanted = router_.chat();
    // The route alone is not enough: the application state must still know the session. Without a
    // state nothing counts as held, even when a view factory is supplied.
    const bool held = wanted && state_ && state_->chatSession(*wanted);
    // The builder captures locals by reference and dereferences wanted, so it may only be called
    // during update() and only for a wanted session. A null view yields no face at all.
    embedded_->update(wanted, held, [&]() -> QWidget* {
        QWidget* view = makeChatView(*wanted);
        embeddedView_ = view;
        return view ? makeEmbeddedFace(*wanted, view) : nullptr;
    });
    // Once the face is gone its view must not be remembered either.
    if (!embedded_->face())
        embeddedView_ = nullptr;
}

QWidget* ChatTab::makeEmbeddedFace(const QUuid& sessionID, QWidget* view)
{
    // The chat view offers its own way out only while it connects; the bar over it always does.
    auto* face = new QWidget(faces_);
    auto* column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(face);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 4, 8, 4);
    auto* leave = new QToolButton(bar);
    leave->setObjectName(u"leaveChat"_s);
    leave->setIcon(symbolIcon(u"chevron.left"_s, palette().color(QPalette::WindowText)));
    leave->setText(u"Chat"_s);
    leave->setToolTip(u"Close the conversation and go back to the list"_s);
    leave->setAccessibleName(u"Close Chat"_s);
    leave->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    leave->setAutoRaise(true);
    QPointer<ChatTab> self(this);
    connect(leave, &QToolButton::clicked, this, [self, sessionID] {
        if (self)
            self->leaveEmbedded(sessionID);
    });
    row->addWidget(leave);
    row->addStretch(1);
    column->addWidget(bar);
    // The view was made as a child of the stack; moving it under the face ties its lifetime to the
    // face. The stretch of 1 then gives it all the height the bar leaves.
    view->setParent(face);
    column->addWidget(view, 1);
    return face;
}

void ChatTab::leaveEmbedded(const QUuid& sessionID)
{
    // The route is cleared before the session ends, so the router no longer asks for the session
    // when its end is reported. Without an endChat action only the route is cleared.
    router_.clearChat();
    if (actions_.endChat)
        actions_.endChat(sessionID);
}

} // namespace tavren
