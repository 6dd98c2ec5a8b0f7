/*
 * Builds the home window and keeps its sidebar, its one live tab and the row counts in step. A
 * sidebar click and a tab set on the router both end in select(), which moves the highlighted row,
 * builds the new view and discards the old one. Counts are worked out again from the favorites and
 * the monitor whenever either announces a change, and the inbox, chat or games view on screen is
 * handed the new boards. A clicked chat notification is passed to the router both when the window
 * is shown and when the click is announced, so it is picked up whichever comes first.
 */
#include "home/ui/HomeFrame.h"

#include "app/AppState.h"
#include "home/HomeMailSessions.h"
#include "home/HomeRouter.h"
#include "home/ui/GamesTab.h"
#include "home/ui/SidebarBadgeDelegate.h"
#include "notifications/ChatNotifier.h"
#include "platform/ui/AppEvents.h"
#include "platform/ui/NamedColor.h"
#include "platform/ui/SymbolIconEngine.h"
#include "status/FavoriteStatusMonitor.h"

#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The mail sessions take their arguments from actions_ and services_, since the parameters have
// been moved from by then. Both members must therefore stay declared before mailSessions_.
HomeFrame::HomeFrame(
    AppState& state, FavoriteStatusMonitor* monitor, BoardActions actions, Services services, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , monitor_(monitor)
    , actions_(std::move(actions))
    , services_(std::move(services))
    , router_(new HomeRouter(this))
    , mailSessions_(new HomeMailSessions(state, actions_.endMail, services_.scheduler, this))
{
    setObjectName(u"homeFrame"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setChildrenCollapsible(false);
    column->addWidget(splitter_);

    sidebar_ = new QListWidget(splitter_);
    sidebar_->setObjectName(u"homeSidebar"_s);
    sidebar_->setItemDelegate(new SidebarBadgeDelegate(sidebar_));
    sidebar_->setMinimumWidth(sidebarMinimumWidth);
    sidebar_->setMaximumWidth(sidebarMaximumWidth);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize({ 18, 18 });
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    // One-colour symbols in the accent, as a desktop sidebar draws them, on light and dark windows alike.
    const QColor symbolColour = namedColor(NamedColor::accent, palette());
    // These rows are made without counts; the updateCounts() call at the end of the constructor
    // fills them in. Each item carries its tab as data, which the click handler reads back.
    for (const home::SidebarRow& row : home::sidebarRows({})) {
        const QIcon icon = SymbolIconEngine::icon(row.symbol,
            { { QIcon::Normal, QIcon::Off, symbolColour },
                { QIcon::Selected, QIcon::Off, palette().color(QPalette::HighlightedText) } });
        auto* item = new QListWidgetItem(icon, row.title, sidebar_);
        item->setData(Qt::UserRole, int(row.tab));
        item->setData(Qt::AccessibleTextRole, row.title);
    }
    detail_ = new QStackedWidget(splitter_);
    detail_->setObjectName(u"homeDetail"_s);
    detail_->setMinimumSize(detailMinimumWidth, detailMinimumHeight);
    splitter_->addWidget(sidebar_);
    splitter_->addWidget(detail_);
    // Width gained when the window grows goes to the tab, while the sidebar keeps its own between
    // its minimum and maximum.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({ sidebarIdealWidth, 760 });

    // The sidebar moves the selection only; the router keeps its tab.
    connect(sidebar_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (syncingSidebar_ || row < 0)
            return;
        select(HomeTab(sidebar_->item(row)->data(Qt::UserRole).toInt()));
    });
    connect(router_, &HomeRouter::tabChanged, this, [this](HomeTab tab) { select(tab); });
    if (monitor_) {
        connect(monitor_, &FavoriteStatusMonitor::statusesChanged, this, &HomeFrame::updateCounts);
        connect(monitor_, &FavoriteStatusMonitor::openViewsChanged, this, &HomeFrame::updateCounts);
    }
    connect(&state_.favoritesStore(), &FavoritesStore::favoritesChanged, this, &HomeFrame::favoritesChanged);
    connect(&AppEvents::shared(), &AppEvents::posted, this, [this](const QString& name) {
        if (name == QLatin1String(AppEvents::openChatFromNotification))
            consumePendingTap();
    });
    // With current_ still null this only highlights the row and records the selection. The first
    // view is then made directly, as there is no old one to replace, and the stack shows it
    // because it is the first widget added.
    select(HomeTab::boards);
    current_ = makeTab(HomeTab::boards);
    detail_->addWidget(current_);
    updateCounts();
}

HomeFrame::HomeFrame(AppState& state, FavoriteStatusMonitor* monitor, BoardActions actions, QWidget* parent)
    : HomeFrame(state, monitor, std::move(actions), Services {}, parent)
{
}

HomeFrame::~HomeFrame() = default;

QList<Favorite> HomeFrame::favorites() const
{
    return state_.favoritesStore().favorites();
}

QList<home::SidebarRow> HomeFrame::sidebarRows() const
{
    return home::sidebarRows(
        home::sidebarCounts(home::tavrenBoards(favorites()), home::monitorLookup(monitor_)));
}

void HomeFrame::updateCounts()
{
    const QList<home::SidebarRow> rows = sidebarRows();
    // Only the count is renewed; icon and title stay as the constructor set them. Rows are matched
    // by position, and the loop stops at the end of the shorter list.
    for (int index = 0; index < rows.size() && index < sidebar_->count(); ++index)
        sidebar_->item(index)->setData(SidebarBadgeDelegate::countRole, rows[index].count);
}

// One view exists at a time, so at most one of these casts succeeds. The boards tab has no branch
// here: it is given the favorites store itself when it is made.
void HomeFrame::favoritesChanged()
{
    updateCounts();
    const QList<Favorite> boards = home::tavrenBoards(favorites());
    if (InboxTab* inbox = inboxTab())
        inbox->setFavorites(boards);
    if (ChatTab* chat = chatTab())
        chat->setFavorites(boards);
    if (GamesTab* games = gamesTab())
        games->setFavorites(boards);
}

void HomeFrame::select(HomeTab tab)
{
    // The row is the tab's position in allHomeTabs, so the sidebar's items must stand in that same
    // order.
    const int row = int(std::find(allHomeTabs.begin(), allHomeTabs.end(), tab) - allHomeTabs.begin());
    {
        // Without the blocker, setCurrentRow would emit currentRowChanged and call select() again
        // from inside itself.
        const QSignalBlocker quiet(sidebar_);
        sidebar_->setCurrentRow(row);
    }
    // This test comes after the row is set, so choosing the tab already shown still puts the
    // highlight right but keeps the view and its state.
    if (current_ && tab == selection_)
        return;
    selection_ = tab;
    if (!current_)
        return; // the first view is made by the constructor
    // The old view may be on the call stack (its row asked the router for a tab).
    QWidget* old = current_;
    // The new view is in place before the old one leaves, so the stack is never empty.
    // removeWidget() does not delete the old view or change its parent, hence the explicit hide()
    // and the deletion left to the event loop.
    current_ = makeTab(tab);
    detail_->addWidget(current_);
    detail_->setCurrentWidget(current_);
    detail_->removeWidget(old);
    old->hide();
    old->deleteLater();
}

// The view is a child of the stack, and its boards are read from the store at this moment; later
// changes reach it through favoritesChanged().
QWidget* HomeFrame::makeTab(HomeTab tab)
{
    const QList<Favorite> boards = home::tavrenBoards(favorites());
    switch (tab) {
    case HomeTab::boards: {
        auto* view
            = new BoardsTab(state_.favoritesStore(), monitor_, actions_, *router_, services_.boards, detail_);
        // The view is the receiver, so Qt drops this connection when the view is deleted and
        // repeated visits to the tab do not pile up calls.
        connect(&state_, &AppState::forumsSessionsChanged, view, &BoardsTab::updateEmbeddedForums);
        return view;
    }
    case HomeTab::inbox: {
        InboxTab::Services inbox;
        inbox.mailView = services_.mailView;
        return new InboxTab(&state_, monitor_, boards, actions_, *router_, *mailSessions_, inbox, detail_);
    }
    case HomeTab::chat: {
        ChatTab::Services chat;
        chat.defaults = services_.defaults;
        chat.chatView = services_.chatView;
        return new ChatTab(&state_, monitor_, boards, actions_, *router_, chat, detail_);
    }
    case HomeTab::games:
        return new GamesTab(monitor_, boards, actions_, detail_);
    }
    // Reached only by a value outside the four cases; a blank widget keeps current_ from being
    // null.
    return new QWidget(detail_);
}

// This and the three getters below give null unless the view on screen is of that type, so callers
// must test the result, and must not keep it across a change of tab.
BoardsTab* HomeFrame::boardsTab() const
{
    return qobject_cast<BoardsTab*>(current_);
}

InboxTab* HomeFrame::inboxTab() const
{
    return qobject_cast<InboxTab*>(current_);
}

ChatTab* HomeFrame::chatTab() const
{
    return qobject_cast<ChatTab*>(current_);
}

GamesTab* HomeFrame::gamesTab() const
{
    return qobject_cast<GamesTab*>(current_);
}

void HomeFrame::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    consumePendingTap();
}

void HomeFrame::consumePendingTap()
{
    // A notifier given in the services takes precedence over the shared one.
    ChatNotifier& notifier = services_.notifier ? *services_.notifier : ChatNotifier::shared();
    router_->consumePendingTap(notifier, home::tavrenBoards(favorites()), actions_);
}

} // namespace tavren
