/*
 * Shows the favourites as a reorderable list and, above it, a stack of routes or an embedded
 * forums page, one page at a time. Store changes run through syncFavorites, which matches slots to
 * favourites by id, and status changes through applyStatuses, which only touches existing views.
 * Navigation changes path_ or the forums state and then calls showTop, which picks the page and
 * ends in updateHeader. favorites_ is the tab's own copy of the store's list, and it has to be
 * current before showTop runs. The slots share dragging_ and reordering_ with the tab by
 * reference.
 */
#include "home/ui/BoardsTab.h"

#include "favorites/FavoritesStore.h"
#include "home/FavoriteMoves.h"
#include "home/HomeRouter.h"
#include "home/ui/BoardCard.h"
#include "home/ui/BoardHomeView.h"
#include "home/ui/BoardListCanvas.h"
#include "home/ui/BoardMenu.h"
#include "home/ui/BoardSlot.h"
#include "home/ui/CompactBoardRow.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/PlainBoardRow.h"
#include "platform/Defaults.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/SegmentButton.h"
#include "platform/ui/SymbolIconEngine.h"
#include "platform/ui/Symbols.h"
#include "status/FavoriteStatusMonitor.h"

#include <QAction>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// Makes a flat icon button whose title serves as text, tooltip and accessible name. The symbol
// colour is read from the parent's palette once, when the button is made.
QToolButton* toolButton(const QString& symbol, const QString& title, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    // One-colour symbols are drawn in the text colour, so that they read on light and dark windows alike; a
    // full-colour theme icon keeps its colours.
    const QColor colour = parent->palette().color(QPalette::WindowText);
    const QStringList themeNames = symbolThemeNames(symbol);
    // A bundled symbol, or one whose first theme name ends in "-symbolic", such as
    // "view-refresh-symbolic", counts as one-colour and is tinted.
    if (hasBundledSymbol(symbol) || (!themeNames.isEmpty() && themeNames.first().endsWith("-symbolic"_L1))) {
        button->setIcon(SymbolIconEngine::icon(symbol, { { QIcon::Normal, QIcon::Off, colour } }));
    } else {
        button->setIcon(symbolIcon(symbol, colour));
    }
    button->setText(title);
    button->setToolTip(title);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    button->setIconSize({ 18, 18 });
    return button;
}

// One segment of the list style picker: its symbol in the button text colour, or in the highlight's text
// colour while chosen, since the chosen segment is filled with the highlight.
SegmentButton* symbolSegment(
    const QString& symbol, const QString& title, const QString& name, QWidget* parent)
{
    auto* button = new SegmentButton(parent);
    button->setObjectName(name);
    const QPalette& palette = parent->palette();
    const QIcon icon = SymbolIconEngine::icon(symbol,
        { { QIcon::Normal, QIcon::Off, palette.color(QPalette::ButtonText) },
            { QIcon::Normal, QIcon::On, palette.color(QPalette::HighlightedText) } });
    // Without an icon the segment would be blank, so its title is written out instead.
    if (icon.isNull())
        button->setText(title);
    button->setIcon(icon);
    button->setIconSize({ 18, 18 });
    button->setAccessibleName(title);
    return button;
}

// A header button that shows its title beside its symbol.
QToolButton* labelledButton(const QString& symbol, const QString& title, const QString& name, QWidget* parent)
{
    QToolButton* button = toolButton(symbol, title, name, parent);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

// Reading, storing and watching the list style all go through here, so they act on the same
// Defaults object, whether it was passed in or is the standard one.
Defaults& defaultsOf(const BoardsTab::Services& services)
{
    return services.defaults ? *services.defaults : Defaults::standard();
}

} // namespace

BoardsTab::BoardsTab(FavoritesStore& store, FavoriteStatusMonitor* monitor, BoardActions actions,
    HomeRouter& router, Services services, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , monitor_(monitor)
    , actions_(std::move(actions))
    , router_(router)
    , services_(std::move(services))
    , style_(storedBoardListStyle(defaultsOf(services_)))
{
    setObjectName(u"boardsTab"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());
    // The empty state and the list are made when first shown: a new user's first window never lays out the
    // list, and a returning user's never the empty state.
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    auto* refreshKeys = new QAction(this);
    refreshKeys->setShortcuts({ QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) });
    // The keys work only while the focus is on the tab or something inside it.
    refreshKeys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refreshKeys, &QAction::triggered, this, &BoardsTab::refresh);
    addAction(refreshKeys);

    // Connected after the header and pages_ exist, since syncFavorites ends in showTop and
    // updateHeader, which use both.
    connect(&store_, &FavoritesStore::favoritesChanged, this, &BoardsTab::syncFavorites);
    if (monitor_) {
        connect(monitor_, &FavoriteStatusMonitor::statusesChanged, this, &BoardsTab::applyStatuses);
        // Both signals lead to the same handler. It can run too often without harm, because a view
        // given the same record again does nothing.
        connect(monitor_, &FavoriteStatusMonitor::openViewsChanged, this, &BoardsTab::applyStatuses);
    }
    connect(&router_, &HomeRouter::forumsChanged, this, &BoardsTab::updateEmbeddedForums);
    // The signal comes for any key, so others are filtered out. A style stored elsewhere in the
    // same Defaults arrives here too.
    connect(&defaultsOf(services_), &Defaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(boardListStyleKey))
            setListStyle(storedBoardListStyle(defaultsOf(services_)));
    });
    syncFavorites();
    showTop();
}

BoardsTab::BoardsTab(FavoritesStore& store, FavoriteStatusMonitor* monitor, BoardActions actions,
    HomeRouter& router, QWidget* parent)
    : BoardsTab(store, monitor, std::move(actions), router, Services {}, parent)
{
}

BoardsTab::~BoardsTab() = default;

// Builds the header once and fills the members that updateHeader later shows, hides and checks. It
// has to run before the first showTop. The callbacks of Quick Connect and Add Board are tested at
// the click, so an empty one leaves the button without effect.
QWidget* BoardsTab::makeHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(u"boardsHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 12, 12, 10);
    row->setSpacing(6);
    back_ = toolButton(u"chevron.left"_s, u"Back"_s, u"back"_s, header);
    connect(back_, &QToolButton::clicked, this, &BoardsTab::back);
    row->addWidget(back_);
    title_ = new QLabel(u"Favorites"_s, header);
    title_->setObjectName(u"title"_s);
    // The title also shows board names, which must not be read as rich text.
    title_->setTextFormat(Qt::PlainText);
    QFont titleFont = homeFont(HomeTextStyle::title2, font());
    titleFont.setBold(true);
    title_->setFont(titleFont);
    row->addWidget(title_);
    row->addStretch(1);

    picker_ = new QWidget(header);
    picker_->setObjectName(u"listStyle"_s);
    picker_->setToolTip(u"Expanded cards or a compact list"_s);
    picker_->setAccessibleName(u"List style"_s);
    auto* pickerRow = new QHBoxLayout(picker_);
    pickerRow->setContentsMargins(0, 0, 6, 0);
    pickerRow->setSpacing(0);
    expanded_ = symbolSegment(u"rectangle.grid.1x2"_s, u"Expanded"_s, u"expanded"_s, picker_);
    compact_ = symbolSegment(u"list.bullet"_s, u"Compact"_s, u"compact"_s, picker_);
    groupSegments({ expanded_, compact_ }, picker_);
    for (SegmentButton* button : { expanded_, compact_ }) {
        button->setToolTip(u"Expanded cards or a compact list"_s);
        pickerRow->addWidget(button);
    }
    connect(expanded_, &SegmentButton::clicked, this, [this] { setListStyle(BoardListStyle::expanded); });
    connect(compact_, &SegmentButton::clicked, this, [this] { setListStyle(BoardListStyle::compact); });
    row->addWidget(picker_);
    // Empty at first. showTop puts the toolbar of a board's page here, between the picker and the
    // list tools.
    pageTools_ = new QHBoxLayout;
    pageTools_->setContentsMargins(0, 0, 0, 0);
    row->addLayout(pageTools_);

    QToolButton* refreshButton = toolButton(u"arrow.clockwise"_s, u"Refresh"_s, u"refresh"_s, header);
    refreshButton->setToolTip(u"Refresh (F5)"_s);
    connect(refreshButton, &QToolButton::clicked, this, &BoardsTab::refresh);
    QToolButton* quick = labelledButton(u"globe"_s, u"Quick Connect"_s, u"quickConnect"_s, header);
    connect(quick, &QToolButton::clicked, this, [this] {
        if (actions_.quickConnect)
            actions_.quickConnect();
    });
    QToolButton* add = labelledButton(u"plus"_s, u"Add Board"_s, u"addBoard"_s, header);
    connect(add, &QToolButton::clicked, this, [this] {
        if (actions_.add)
            actions_.add();
    });
    for (QToolButton* button : { refreshButton, quick, add }) {
        row->addWidget(button);
        // updateHeader shows and hides these buttons together.
        listTools_.append(button);
    }
    return header;
}

QWidget* BoardsTab::emptyPage()
{
    if (!emptyPage_) {
        emptyPage_ = makeEmptyState();
        addPage(emptyPage_);
    }
    return emptyPage_;
}

// Makes the scroll page on first use. makeListPage also sets canvas_, hint_ and listColumn_, so
// those are null until this has run once, and code that may run earlier checks listPage_ or
// canvas_ first.
QScrollArea* BoardsTab::listPage()
{
    if (!listPage_) {
        addPage(makeListPage());
        // updateHeader skips the column while there is no list page, so a new one gets the current
        // style here.
        applyListColumnStyle();
    }
    return listPage_;
}

// Adds a page made late and moves its controls to their place in the Tab order. It looks backwards
// from the stack for the nearest widget that takes Tab focus, then chains the page's controls
// behind it.
void BoardsTab::addPage(QWidget* page)
{
    pages_->addWidget(page);
    // A widget made late goes to the end of the window's focus chain, after everything made since the tab.
    // Tab reaches the page's controls right after the header's, where they stand when made with the tab.
    QWidget* previous = pages_;
    while (previous != window() && !(previous->focusPolicy() & Qt::TabFocus))
        previous = previous->previousInFocusChain();
    // Nothing before the stack takes Tab focus, so there is no widget to chain to and the order
    // stays as it is.
    if (previous == window())
        return;
    QList<QWidget*> controls;
    // The controls are collected before any are moved, because setTabOrder rewires the chain this
    // loop walks along.
    for (QWidget* each = page; each == page || page->isAncestorOf(each); each = each->nextInFocusChain()) {
        if (each->focusPolicy() & Qt::TabFocus)
            controls.append(each);
    }
    for (QWidget* control : std::as_const(controls))
        QWidget::setTabOrder(std::exchange(previous, control), control);
}

QWidget* BoardsTab::makeEmptyState()
{
    auto* page = new QWidget(this);
    page->setObjectName(u"emptyState"_s);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* inner = new QVBoxLayout;
    inner->setSpacing(14);
    auto* note = new EmptyNote(u"No Favorites"_s, u"rectangle.grid.1x2"_s,
        u"Add a BBS to get started, or use Quick Connect."_s, page);
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    inner->addWidget(note);
    auto* add = new QPushButton(u"Add Favorite"_s, page);
    add->setObjectName(u"addFavorite"_s);
    add->setDefault(true);
    add->setAutoDefault(false);
    add->setCursor(Qt::PointingHandCursor);
    new FocusRing(add, 6, add->palette().color(QPalette::HighlightedText));
    add->setStyleSheet(u"QPushButton { color: white; background: palette(highlight); border: none; "
                       "border-radius: 6px; padding: 6px 18px; font-weight: bold; }"_s);
    connect(add, &QPushButton::clicked, this, [this] {
        if (actions_.add)
            actions_.add();
    });
    inner->addWidget(add, 0, Qt::AlignHCenter);
    column->addLayout(inner);
    column->addStretch(1);
    return page;
}

QWidget* BoardsTab::makeListPage()
{
    listPage_ = new QScrollArea(this);
    listPage_->setObjectName(u"boardScroll"_s);
    listPage_->setAccessibleName(u"Boards"_s);
    listPage_->setWidgetResizable(true);
    listPage_->setFrameShape(QFrame::NoFrame);
    listPage_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* page = new QWidget;
    page->setObjectName(u"boardListPage"_s);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 4, 16, 20);
    centre->setSpacing(0);
    listColumn_ = new QWidget(page);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    listColumn_->setSizePolicy(policy);
    auto* column = new QVBoxLayout(listColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    canvas_ = new BoardListCanvas(listColumn_);
    column->addWidget(canvas_);
    hint_ = new QLabel(
        u"Click a board for its home. The green button connects the terminal straight away."_s, listColumn_);
    hint_->setObjectName(u"hint"_s);
    hint_->setWordWrap(true);
    hint_->setFont(homeFont(HomeTextStyle::footnote, font()));
    QPalette secondary = hint_->palette();
    secondary.setColor(QPalette::WindowText, HomePalette::secondary(palette()));
    hint_->setPalette(secondary);
    hint_->setContentsMargins(6, 0, 6, 0);
    column->addWidget(hint_);
    column->addStretch(1);
    centre->addStretch(1);
    // The column gets 1000 of 1002 parts of the width. Once it reaches the maximum set by
    // applyListColumnStyle, the two equal stretches share the rest and centre it.
    centre->addWidget(listColumn_, 1000);
    centre->addStretch(1);
    listPage_->setWidget(page);
    // The window's own background shows through: one fill per frame instead of three full-size ones.
    page->setAutoFillBackground(false);
    listPage_->viewport()->setAutoFillBackground(false);
    return listPage_;
}

// Takes a style from the picker or from the Defaults and rebuilds the views if it differs. style_
// is set before storing, so the call that comes back through the changed signal sees an equal
// style and stops.
void BoardsTab::setListStyle(BoardListStyle style)
{
    const bool changed = style != style_;
    style_ = style;
    // Storing announces the key, which comes back here and finds nothing to do.
    if (style != storedBoardListStyle(defaultsOf(services_)))
        storeBoardListStyle(defaultsOf(services_), style);
    if (!changed)
        return;
    rebuildViews();
    updateHeader();
}

// Builds the view for one favourite without a parent; the slot's layout adopts it. A board that is
// not Tavren gets the same plain row in either style and no status, and the others get a compact
// row or a card.
BoardView* BoardsTab::makeView(const Favorite& favorite)
{
    ++counters_.viewsBuilt;
    if (!favorite.isTavren)
        return new PlainBoardRow(favorite, actions_);
    if (style_ == BoardListStyle::compact)
        return new CompactBoardRow(favorite, statusOf(favorite.id), actions_);
    return new BoardCard(favorite, statusOf(favorite.id), actions_, &router_);
}

// Makes a slot whose hooks lead back into the tab. The menu can still be open when the favourite
// or the tab has gone, so its callbacks check a guarded pointer.
BoardSlot* BoardsTab::makeSlot(const Favorite& favorite)
{
    BoardSlot::Hooks hooks;
    hooks.startDrag = [this](BoardSlot& slot) { startDrag(slot); };
    hooks.dragStateChanged = [this] { applyDragState(); };
    hooks.menu = [this](const Favorite& shown, QWidget* parent) -> QMenu* {
        const QUuid id = shown.id;
        QPointer<BoardsTab> self(this);
        return new BoardMenu(
            shown, actions_,
            [self, id](int step) {
                if (!self)
                    return;
                // The move runs later than the menu was built, so the favourite is looked up
                // afresh by id. If it has been deleted meanwhile, nothing moves.
                if (const std::optional<Favorite> current = self->store_.favorite(id))
                    self->moveFavorite(*current, step);
            },
            [self, shown](int step) { return self && self->canMoveFavorite(shown, step); },
            services_.notifier, parent);
    };
    hooks.open = [this](const Favorite& board) { openBoard(board); };
    return new BoardSlot(makeView(favorite), dragging_, store_, &reordering_, std::move(hooks), canvas_);
}

// Brings slots, grid and pages in line with the store. Slots are reused by id, so a reorder or an
// edit keeps the widget and replaces at most the view inside. Going from A, B, C to C, A, D takes
// C and A over, makes D and leaves B in slots_ to be removed.
void BoardsTab::syncFavorites()
{
    const QList<Favorite>& favorites = store_.favorites();
    if (favorites.isEmpty() && !canvas_) {
        // Nothing was ever listed, so there are no slots to take down.
        favorites_ = favorites;
        showTop();
        return;
    }
    listPage();
    QHash<QUuid, BoardSlot*> kept;
    QList<QWidget*> order;
    for (const Favorite& favorite : favorites) {
        // Taking the slot out means that whatever is left in slots_ after the loop belongs to no
        // favourite any more.
        BoardSlot* slot = slots_.take(favorite.id);
        if (!slot) {
            slot = makeSlot(favorite);
        } else if (!(slot->favorite() == favorite)) {
            // A new view for the changed favourite: the keyring is asked again for it.
            slot->setView(makeView(favorite));
        }
        // Only the expanded style draws a card behind a plain row. This is set for kept slots as
        // well, because the style may have changed.
        slot->setCardBackground(style_ == BoardListStyle::expanded && !favorite.isTavren);
        kept.insert(favorite.id, slot);
        order.append(slot);
    }
    for (BoardSlot* gone : std::as_const(slots_)) {
        canvas_->grid().removeWidget(gone);
        gone->hide();
        // Deletion waits for the event loop, so a slot whose own handler led to this change can
        // still finish it.
        gone->deleteLater();
    }
    slots_ = std::move(kept);
    favorites_ = favorites;
    canvas_->grid().setMode(
        style_ == BoardListStyle::compact ? BoardGridLayout::Mode::compact : BoardGridLayout::Mode::expanded);
    canvas_->grid().setOrder(order);
    for (QWidget* slot : order)
        slot->show();
    canvas_->update();
    // New slots start undimmed, so the drag state is applied again to the new set.
    applyDragState();
    // The list or the empty state; a pushed board that is gone now shows an empty page.
    showTop();
}

// Replaces the views that depend on the list style. Plain rows look the same in both, so they keep
// theirs; syncFavorites then sets their card background and the grid's mode.
void BoardsTab::rebuildViews()
{
    for (BoardSlot* slot : std::as_const(slots_)) {
        if (slot->favorite().isTavren)
            slot->setView(makeView(slot->favorite()));
    }
    syncFavorites();
}

// Without a monitor every board has an unknown status.
std::optional<boardstatus::Status> BoardsTab::statusOf(const QUuid& favoriteID) const
{
    return monitor_ ? monitor_->status(favoriteID) : std::nullopt;
}

// Hands each Tavren board its current record and leaves the slots and their order alone.
void BoardsTab::applyStatuses()
{
    for (BoardSlot* slot : std::as_const(slots_)) {
        if (!slot->favorite().isTavren)
            continue;
        const std::optional<boardstatus::Status> status = statusOf(slot->id());
        // Only views that really redrew are counted.
        if (slot->view()->setStatus(status))
            ++counters_.statusUpdates;
    }
}

// Dims the dragged board only once reordering_ is set. Picking a card up is not enough, since
// beginDrag clears that flag and the slots' delegates hold a pointer to it.
void BoardsTab::applyDragState()
{
    for (BoardSlot* slot : std::as_const(slots_))
        slot->setDimmed(reordering_ && dragging_ == slot->id());
}

void BoardsTab::beginDrag(const QUuid& favoriteID)
{
    dragging_ = favoriteID;
    reordering_ = false;
    applyDragState();
}

void BoardsTab::endDrag()
{
    dragging_.reset();
    reordering_ = false;
    applyDragState();
}

// Runs a whole drag of one slot. exec blocks until the drop or the cancel while events go on being
// handled, so the favourites may be synchronised during the call.
void BoardsTab::startDrag(BoardSlot& slot)
{
    QPointer<BoardSlot> source(&slot);
    beginDrag(slot.id());
    auto* drag = new QDrag(&slot);
    auto* mime = new QMimeData;
    // The slots accept a drag only if it carries text. The id is sent as that text, while the
    // dragged board itself is known from dragging_.
    mime->setText(Favorite::idText(slot.id()));
    drag->setMimeData(mime);
    const QPixmap face = slot.grab();
    // The picture is at most 280 pixels wide: a face of 600 shrinks to 280, and one of 200 keeps
    // its size.
    drag->setPixmap(face.scaledToWidth(std::min(face.width(), 280), Qt::SmoothTransformation));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    // Let go outside the cards or cancelled with Escape, the drag ends here as well as on a drop.
    endDrag();
}

bool BoardsTab::canMoveFavorite(const Favorite& favorite, int step) const
{
    // The qualified name reaches the free function; without it the call would find this method.
    return tavren::canMoveFavorite(favorites_, favorite, step);
}

void BoardsTab::moveFavorite(const Favorite& favorite, int step)
{
    // Positions are worked out on the tab's copy of the list and the change goes to the store. The
    // view follows when the store announces it.
    tavren::moveFavorite(favorites_, store_, favorite, step);
}

// slots_ is a hash and has no order, so the grid is walked instead. Before the list page exists
// the answer is empty.
QList<BoardSlot*> BoardsTab::slotsInOrder() const
{
    QList<BoardSlot*> ordered;
    if (!canvas_)
        return ordered;
    for (int i = 0; i < canvas_->grid().count(); ++i) {
        if (auto* slot = qobject_cast<BoardSlot*>(canvas_->grid().itemAt(i)->widget()))
            ordered.append(slot);
    }
    return ordered;
}

// Gives null for an id that has no slot.
BoardSlot* BoardsTab::slotOf(const QUuid& favoriteID) const
{
    return slots_.value(favoriteID);
}

void BoardsTab::push(const HomeRoute& route)
{
    path_.append(route);
    showTop();
}

// Gives pages a way to push without holding the tab. The pointer is checked when the action is
// called and again when the queued call runs, because the tab may go in between.
std::function<void(const HomeRoute&)> BoardsTab::pushAction()
{
    // Queued: the view that pushes is often the page the push replaces.
    QPointer<BoardsTab> tab(this);
    return [tab](const HomeRoute& route) {
        if (tab)
            QMetaObject::invokeMethod(
                tab,
                [tab, route] {
                    if (tab)
                        tab->push(route);
                },
                Qt::QueuedConnection);
    };
}

// Leaves the top route. The path is shortened first, because closeStackedForumsLeft judges by what
// is still on it. On the list there is nothing to leave.
void BoardsTab::back()
{
    if (path_.isEmpty())
        return;
    path_.removeLast();
    closeStackedForumsLeft();
    showTop();
}

// Only the forum list's route counts, not a single forum or thread. With board, forums and thread
// on the path, one step back still reaches the list; a second step does not.
bool BoardsTab::stackReaches(const QUuid& session) const
{
    for (const HomeRoute& route : path_) {
        if (const auto* forums = route.as<HomeRoute::Forums>(); forums && forums->sessionID == session)
            return true;
    }
    return false;
}

// Ends forums that were pushed above a board once their list has left the path. It does nothing
// while the list is still there or when no forums were stacked.
void BoardsTab::closeStackedForumsLeft()
{
    if (!stackedForums_ || stackReaches(*stackedForums_))
        return;
    // Back past the forum list closes the forums as their Close does: the router lets go, then the session
    // ends.
    const QUuid id = *std::exchange(stackedForums_, std::nullopt);
    // The router has moved on to other forums or none, so this session is not ended from here.
    if (router_.forums() != id)
        return;
    router_.clearForums();
    if (actions_.endForums)
        actions_.endForums(id);
}

void BoardsTab::openBoard(const Favorite& favorite)
{
    push(HomeRoute::board(favorite.id));
}

// Names the page made for the top route, or null while the list, the empty state or the embedded
// forums are shown.
QWidget* BoardsTab::currentPage() const
{
    return pages_->currentWidget() == routePage_ ? routePage_ : nullptr;
}

bool BoardsTab::showsEmbeddedForums() const
{
    return forumsPage_ && pages_->currentWidget() == forumsPage_;
}

// Makes a new page for a route and never returns null. A board that is no longer a favourite, or a
// session that has ended, gives an empty widget, so the stack can still show something and Back
// keeps working.
QWidget* BoardsTab::makeRoutePage(const HomeRoute& route)
{
    if (const auto* board = route.as<HomeRoute::Board>()) {
        for (const Favorite& favorite : favorites_) {
            if (favorite.id == board->favoriteID) {
                // The tab already answers F5 and Ctrl+R; the page's own keys would make them ambiguous.
                BoardHomeView::Services page { services_.notifier, {}, false };
                return new BoardHomeView(favorite, monitor_, actions_, &router_, page, pages_);
            }
        }
        return new QWidget(pages_);
    }
    // Forum routes of all three depths carry the session; any other route leaves the id null and
    // ends in the empty page below.
    QUuid session;
    if (const auto* forums = route.as<HomeRoute::Forums>())
        session = forums->sessionID;
    else if (const auto* forum = route.as<HomeRoute::Forum>())
        session = forum->sessionID;
    else if (const auto* thread = route.as<HomeRoute::Thread>())
        session = thread->sessionID;
    // Mail routes belong to the inbox tab; a session that ended shows nothing.
    if (session.isNull() || !services_.forumsSessionExists || !services_.forumsSessionExists(session))
        return new QWidget(pages_);
    // The whole route is passed on, so the view can open at the right depth. It gets pushAction
    // for going deeper.
    if (services_.forumsView)
        return services_.forumsView(session, route, pushAction(), pages_);
    return new EmptyNote(
        u"Forums"_s, u"text.bubble"_s, u"The forums open in a window of their own."_s, pages_);
}

// Makes the visible page match the state. Embedded forums win over the path, and an empty path
// means the list or the empty state. A route's page is built anew on every call and not cached, so
// what it held is lost when another route covers it.
void BoardsTab::showTop()
{
    // Cleared first, so that routePage_ is set only if this call makes a route page.
    QWidget* previous = std::exchange(routePage_, nullptr);
    if (embeddedForums_ && forumsPage_) {
        pages_->setCurrentWidget(forumsPage_);
    } else if (path_.isEmpty()) {
        // The page not needed is not even made, since both getters build on first use.
        pages_->setCurrentWidget(favorites_.isEmpty() ? emptyPage() : static_cast<QWidget*>(listPage()));
    } else {
        routePage_ = makeRoutePage(path_.last());
        if (routePage_->objectName().isEmpty())
            routePage_->setObjectName(u"routePage"_s);
        pages_->addWidget(routePage_);
        pages_->setCurrentWidget(routePage_);
        if (auto* home = qobject_cast<BoardHomeView*>(routePage_); home && home->toolbar()) {
            // The page's Refresh and "More" stand in the tab's header; they go with the page.
            home->toolbar()->layout()->setContentsMargins(0, 0, 0, 0);
            // Adding the toolbar to the header's layout makes the header its parent.
            pageTools_->addWidget(home->toolbar());
            home->toolbar()->show();
        }
    }
    // The old page goes only after the new one is current, so the stack does not switch to some
    // other page in between. Its deletion is deferred, because a handler of that page may have led
    // here.
    if (previous) {
        pages_->removeWidget(previous);
        previous->deleteLater();
    }
    updateHeader();
}

// Follows the router's choice of forums. A live session asked for on a board's page is stacked
// above that page; otherwise it gets a page that covers the list and the path.
void BoardsTab::updateEmbeddedForums()
{
    const std::optional<QUuid> wanted = router_.forums();
    // A session that no longer exists counts as none, so its embedded page is taken down below.
    const bool lives = wanted && services_.forumsSessionExists && services_.forumsSessionExists(*wanted);
    const std::optional<QUuid> shown = lives ? wanted : std::nullopt;
    // These forums are already on the path. Going on would embed them a second time over their own
    // stack.
    if (shown && shown == stackedForums_)
        return;
    if (shown && !embeddedForums_ && !path_.isEmpty() && path_.last().as<HomeRoute::Board>()) {
        // Asked for from a board's page: the forums go onto the stack above it, a level at a time, and Back
        // returns to the page.
        stackedForums_ = shown;
        // stackedForums_ is set before the push, so a further signal for the same session stops at
        // the check above.
        push(HomeRoute::forums(*shown));
        return;
    }
    // The page shown already fits, including the case of none wanted and none shown, and keeps its
    // state.
    if (shown == embeddedForums_)
        return;
    if (forumsPage_) {
        pages_->removeWidget(forumsPage_);
        // Deferred, because the page's own Close button may be the one that led here.
        forumsPage_->deleteLater();
        forumsPage_ = nullptr;
    }
    embeddedForums_ = shown;
    if (embeddedForums_) {
        // The id is copied for the Close handler, since embeddedForums_ may be reset by the time
        // the session is ended.
        const QUuid id = *embeddedForums_;
        QWidget* face
            = services_.forumsView ? services_.forumsView(id, std::nullopt, pushAction(), pages_) : nullptr;
        auto* page = new QWidget(pages_);
        page->setObjectName(u"embeddedForums"_s);
        auto* column = new QVBoxLayout(page);
        auto* close = new QPushButton(u"Close"_s, page);
        close->setObjectName(u"closeForums"_s);
        connect(close, &QPushButton::clicked, this, [this, id] {
            // The router lets go first, so that nothing shows the session while it ends.
            router_.clearForums();
            if (actions_.endForums)
                actions_.endForums(id);
        });
        column->addWidget(close, 0, Qt::AlignRight);
        // Without a forums view a note takes its place, so that Close stays reachable.
        column->addWidget(face ? face
                               : new EmptyNote(u"Forums"_s, u"text.bubble"_s,
                                   u"The forums open in a window of their own."_s, page),
            1);
        forumsPage_ = page;
        pages_->addWidget(page);
    }
    // Reached both when forums appear and when they go. In the second case the path comes back as
    // it was left.
    showTop();
}

// Derives the whole header from path_, the embedded forums, favorites_ and style_, so it can be
// called after any change. Back is for routes only; the embedded forums have their own Close.
void BoardsTab::updateHeader()
{
    const bool onList = path_.isEmpty() && !showsEmbeddedForums();
    back_->setVisible(!path_.isEmpty() && !showsEmbeddedForums());
    QString title = u"Favorites"_s;
    if (!onList && !path_.isEmpty()) {
        // Cleared first, so a board that has left the favourites shows no title rather than
        // "Favorites".
        title.clear();
        if (const auto* board = path_.last().as<HomeRoute::Board>()) {
            for (const Favorite& favorite : favorites_) {
                if (favorite.id == board->favoriteID)
                    title = favorite.name;
            }
        } else {
            title = u"Forums"_s;
        }
    }
    if (showsEmbeddedForums())
        title = u"Forums"_s;
    title_->setText(title);
    // With no favourites there is nothing to restyle, so the picker hides while the list tools
    // stay.
    picker_->setVisible(onList && !favorites_.isEmpty());
    for (QWidget* tool : std::as_const(listTools_))
        tool->setVisible(onList);
    // Set from style_ because the style can also change through the Defaults, without a click on a
    // segment.
    expanded_->setChecked(style_ == BoardListStyle::expanded);
    compact_->setChecked(style_ == BoardListStyle::compact);
    if (listPage_)
        applyListColumnStyle();
}

// Compact limits the column's width and shows the hint; expanded lifts the limit. It needs the
// list page's widgets, so callers make sure that page exists.
void BoardsTab::applyListColumnStyle()
{
    hint_->setVisible(style_ == BoardListStyle::compact);
    listColumn_->setMaximumWidth(
        style_ == BoardListStyle::compact ? BoardGridLayout::compactMaximumWidth : QWIDGETSIZE_MAX);
}

void BoardsTab::refresh()
{
    // Returns at once: the refresh runs in the background and the records arrive as they come.
    if (actions_.refresh)
        actions_.refresh();
}

} // namespace tavren
