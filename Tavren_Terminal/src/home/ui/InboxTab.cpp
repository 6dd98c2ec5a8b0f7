/*
 * Shows recent mail and a row for each board in one list, with mail pages stacked over it. New
 * favorites and monitor signals lead to rebuild, which recomputes recent_ and sections_, updates
 * the message model and lays the list out again. The tab's own navigation is path_, whose last
 * route showTop turns into routePage_; the session named by the router is separate and is shown
 * through embedded_. The model's rows must match recent_ index for index, because a row's tap and
 * menu find their entry by row number.
 */
#include "home/ui/InboxTab.h"

#include "app/AppState.h"
#include "home/HomeMailSessions.h"
#include "home/HomeRouter.h"
#include "home/ui/BoardListRow.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/HomeInsetList.h"
#include "home/ui/HomeListFace.h"
#include "home/ui/HomeTabHeader.h"
#include "home/ui/InboxMailList.h"
#include "home/ui/InboxMailModel.h"
#include "mail/MailActions.h"
#include "mail/MailSession.h"
#include "mail/ui/ClientEmailView.h"
#include "mail/ui/EmailRowView.h"
#include "mail/ui/MailRowControls.h"
#include "platform/ui/Symbols.h"
#include "status/FavoriteStatusMonitor.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

InboxTab::InboxTab(AppState* state, FavoriteStatusMonitor* monitor, QList<Favorite> favorites,
    BoardActions actions, HomeRouter& router, HomeMailSessions& sessions, Services services, QWidget* parent)
    : QWidget(parent)
    , state_(state)
    , monitor_(monitor)
    , favorites_(std::move(favorites))
    , actions_(std::move(actions))
    , router_(router)
    , sessions_(sessions)
    , services_(std::move(services))
    , mailActions_(new MailActions(this))
{
    setObjectName(u"inboxTab"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    faces_ = new QStackedWidget(this);
    column->addWidget(faces_);

    listFace_ = new HomeListFace(
        u"Inbox"_s, { u"No Tavren Boards"_s, u"tray"_s, u"Mail from your Tavren boards shows here."_s }, this,
        [this] {
            if (actions_.refresh)
                actions_.refresh();
        },
        faces_);
    HomeTabHeader* header = listFace_->header();
    back_ = new QToolButton(header);
    back_->setObjectName(u"back"_s);
    back_->setIcon(symbolIcon(u"chevron.left"_s, palette().color(QPalette::WindowText)));
    back_->setAutoRaise(true);
    back_->setToolTip(u"Back"_s);
    back_->setAccessibleName(u"Back"_s);
    // Relies on the header's layout being a QHBoxLayout; index 0 puts the arrow before the title.
    qobject_cast<QHBoxLayout*>(header->layout())->insertWidget(0, back_);
    connect(back_, &QToolButton::clicked, this, &InboxTab::back);
    faces_->addWidget(listFace_);
    // Needs both widgets, so it is filled in once they exist. showsEmbedded and updateEmbedded use
    // it without checking.
    embedded_.emplace(faces_, listFace_);

    // The sheets and confirmations the rows ask for, over this tab.
    actionsHost_ = new MailActionsHost(*mailActions_, services_.openCompose, this);
    installMailCallbacks();
    buildMessageList();

    if (monitor_) {
        connect(monitor_, &FavoriteStatusMonitor::statusesChanged, this, &InboxTab::rebuild);
        connect(monitor_, &FavoriteStatusMonitor::openViewsChanged, this, &InboxTab::rebuild);
    }
    connect(&router_, &HomeRouter::mailChanged, this, &InboxTab::updateEmbedded);
    if (state_)
        connect(state_, &AppState::mailSessionsChanged, this, &InboxTab::updateEmbedded);
    // Comes after buildMessageList, since it uses the model, the list and the row controls. The
    // calls after it set the first page and the back button, and take up a session the router may
    // already name.
    rebuild();
    showTop();
    updateEmbedded();
}

InboxTab::~InboxTab() = default;

void InboxTab::setFavorites(const QList<Favorite>& favorites)
{
    // An unchanged list is not worth a rebuild, which would recreate the board rows.
    if (favorites == favorites_)
        return;
    favorites_ = favorites;
    rebuild();
}

std::optional<Favorite> InboxTab::listedBoard(const QUuid& favoriteID) const
{
    for (const Favorite& favorite : favorites_) {
        if (favorite.id == favoriteID)
            return favorite;
    }
    return std::nullopt;
}

MailTarget InboxTab::mailTarget(const home::RecentMail& entry) const
{
    return sessions_.mailTarget(entry);
}

void InboxTab::installMailCallbacks()
{
    // A row action's change reaches the record at once; a board no longer listed is left alone.
    QPointer<InboxTab> self(this);
    // The QPointer turns null when the tab is destroyed, so a callback that comes later does
    // nothing.
    mailActions_->onRemoved = [self](const MailTarget& target) {
        if (self && self->monitor_ && self->listedBoard(target.board))
            self->monitor_->setMailState(
                target.email.id, target.board, FavoriteStatusMonitor::MailState::deleted);
    };
    mailActions_->onUnreadChanged = [self](const MailTarget& target, bool unread) {
        if (self && self->monitor_ && self->listedBoard(target.board))
            self->monitor_->setMailState(target.email.id, target.board,
                unread ? FavoriteStatusMonitor::MailState::unread : FavoriteStatusMonitor::MailState::read);
    };
}

void InboxTab::buildMessageList()
{
    messageModel_ = new InboxMailModel(this);
    rowView_ = new EmailRowView(this);
    messageList_ = new InboxMailList(this);
    // Stays hidden until rebuild places it in a section.
    messageList_->hide();
    messageList_->setModel(messageModel_);
    messageList_->setItemDelegate(rowView_);
    // After the model: the controls follow its changes.
    rowControls_
        = new MailRowControls(*messageList_, [this](const QModelIndex& index) { return messageRow(index); });
    messageList_->onActivate = [this](const QModelIndex& index) {
        if (const std::optional<MailMessageRow> row = messageRow(index); row && row->onTap)
            row->onTap();
    };
}

void InboxTab::fillMessageList()
{
    QList<InboxMailModel::Row> rows;
    rows.reserve(recent_.size());
    for (const home::RecentMail& entry : std::as_const(recent_)) {
        // Uses the same messageRow as taps and menus, so the mail drawn and the mail acted on come
        // from one target.
        const MailMessageRow row = messageRow(entry);
        rows.append({ entry.id(), row.target.email, row.board });
    }
    messageModel_->setRows(rows);
}

void InboxTab::rebuild()
{
    const home::StatusLookup lookup = home::monitorLookup(monitor_);
    recent_ = home::recentMail(favorites_, lookup);
    sections_ = home::inboxSections(recent_, favorites_);
    // Done ahead of the early return below, so the model follows recent_ even when no boards are
    // left.
    fillMessageList();
    HomeInsetList* list = listFace_->list();
    // The message list outlives the sections, which go with the clear, so that the row under the pointer
    // keeps its buttons as in the mail window: hiding it while it moves would count as the pointer leaving.
    const QPersistentModelIndex hovered = rowControls_->hoveredIndex();
    messageList_->hide();
    // Must come before the clear: as a child of a section the list would be destroyed with it,
    // leaving messageList_ dangling.
    messageList_->setParent(this);
    list->clear();
    // While a route page is open the stack is left alone; showTop makes this same choice once
    // path_ is empty again.
    if (path_.isEmpty())
        listFace_->showList(!favorites_.isEmpty());
    if (favorites_.isEmpty())
        return;
    for (const home::HomeSection& section : std::as_const(sections_)) {
        QList<QWidget*> rows;
        if (section.kind == home::HomeSection::Kind::recent) {
            rows.append(messageList_);
        } else if (section.kind == home::HomeSection::Kind::mailboxes) {
            for (const Favorite& favorite : std::as_const(favorites_)) {
                const std::optional<boardstatus::Status> status = lookup(favorite);
                auto* row = new BoardListRow(
                    favorite, status, home::mailboxSubtitle(status), home::mailboxUnread(status));
                // The favorite is captured by value because the row outlives the loop and
                // favorites_ may be replaced.
                connect(row, &BoardListRow::clicked, this,
                    [this, favorite] { router_.showMail(favorite, actions_, std::nullopt); });
                rows.append(row);
            }
        }
        list->addSection(section.header, rows);
        // Qt hides a widget when its parent changes, so the list has to be shown explicitly once
        // it is in its section.
        if (section.kind == home::HomeSection::Kind::recent)
            messageList_->show();
    }
    // Without a recent section the list stays hidden and the hover is not restored. isVisibleTo
    // asks about visibility within the tab, so this also works while the tab itself is off screen.
    if (hovered.isValid() && messageList_->isVisibleTo(this))
        rowControls_->hover(hovered);
}

QMenu* InboxTab::makeMessageMenu(const home::RecentMail& entry, QWidget* parent)
{
    return messageRow(entry).contextMenu(parent);
}

MailMessageRow InboxTab::messageRow(const home::RecentMail& entry)
{
    MailMessageRow row;
    row.target = mailTarget(entry);
    row.actions = mailActions_;
    row.isSelected = false;
    row.board = home::rowBoardName(entry, favorites_.size());
    QPointer<InboxTab> self(this);
    // The entry is copied into the handler, so a tap opens the mail the row was made for even if a
    // rebuild has since replaced recent_.
    row.onTap = [self, entry] {
        if (self)
            self->router_.showMail(entry.favorite, self->actions_,
                BoardActions::MailReference { entry.mail.id, entry.mail.thread });
    };
    return row;
}

std::optional<MailMessageRow> InboxTab::messageRow(const QModelIndex& index)
{
    // An invalid index, one from another model or one past the end gives no row, and callers must
    // check for that.
    if (!index.isValid() || index.model() != messageModel_ || index.row() >= recent_.size())
        return std::nullopt;
    return messageRow(recent_[index.row()]);
}

void InboxTab::push(const HomeRoute& route)
{
    path_.append(route);
    showTop();
}

void InboxTab::back()
{
    if (path_.isEmpty())
        return;
    path_.removeLast();
    showTop();
}

// Makes the top page anew each time path_ changes. Pages further down exist as routes and not as
// widgets, so going back builds a fresh view.
void InboxTab::showTop()
{
    if (routePage_) {
        routePage_->hide();
        // Not deleted at once, because this can run inside the page's own push callback, with the
        // page still on the call stack.
        routePage_->deleteLater();
        routePage_ = nullptr;
    }
    back_->setVisible(!path_.isEmpty());
    // Hides just the button; the refresh keys belong to the tab and are not touched here.
    listFace_->header()->refreshButton()->setVisible(path_.isEmpty());
    if (path_.isEmpty()) {
        listFace_->showList(!favorites_.isEmpty());
        return;
    }
    const HomeRoute& top = path_.last();
    if (const auto* mail = top.as<HomeRoute::Mail>())
        routePage_ = makeMailView(mail->sessionID, MailPane::list);
    else if (const auto* message = top.as<HomeRoute::Message>())
        routePage_ = makeMailView(message->sessionID, MailPane::message);
    // Any other route, or a session that is gone, shows nothing.
    if (!routePage_)
        routePage_ = new QWidget;
    listFace_->pages()->addWidget(routePage_);
    listFace_->pages()->setCurrentWidget(routePage_);
}

// Asks services_.mailView for the view when that is set, and otherwise builds one on the session
// found through state_. The result can be null: showTop puts a blank page in its place.
QWidget* InboxTab::makeMailView(const QUuid& sessionID, MailPane pane)
{
    QPointer<InboxTab> self(this);
    std::function<void(const QUuid&)> push = [self](const QUuid& id) {
        if (self)
            self->push(HomeRoute::message(id));
    };
    std::function<void()> close;
    // Just the split pane gets a close function; the list and message panes are left with the
    // header's back button.
    if (pane == MailPane::split) {
        close = [self, sessionID] {
            if (self)
                self->leaveEmbedded(sessionID);
        };
    }
    if (services_.mailView)
        return services_.mailView(sessionID, pane, std::move(push), std::move(close), nullptr);
    auto* session = state_ ? qobject_cast<MailSession*>(state_->mailSession(sessionID)) : nullptr;
    if (!session)
        return nullptr;
    const ClientEmailView::Pane shown = pane == MailPane::split ? ClientEmailView::Pane::split
        : pane == MailPane::list                                ? ClientEmailView::Pane::list
                                                                : ClientEmailView::Pane::message;
    return new ClientEmailView(*session, shown, {}, std::move(push), std::move(close));
}

bool InboxTab::showsEmbedded() const
{
    return embedded_->showsEmbedded();
}

void InboxTab::updateEmbedded()
{
    const std::optional<QUuid> wanted = router_.mail();
    // Without an AppState nothing counts as held, even if the router names a session.
    const bool held = wanted && state_ && state_->mailSession(*wanted);
    // The factory captures by reference and dereferences wanted, so it may run only during this
    // call and only when a session is wanted.
    embedded_->update(wanted, held, [&] { return makeMailView(*wanted, MailPane::split); });
}

void InboxTab::leaveEmbedded(const QUuid& sessionID)
{
    // Cleared before the session is ended, so code that runs during endMail no longer finds it as
    // the router's mail.
    router_.clearMail();
    if (actions_.endMail)
        actions_.endMail(sessionID);
}

} // namespace tavren
