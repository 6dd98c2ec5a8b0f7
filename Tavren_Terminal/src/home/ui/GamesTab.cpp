/*
 * Lists the games of the favorite boards in two views, Play with cards grouped by board and Yours
 * with the games in progress, under a board filter. Changes of the favorites, the filter or the
 * monitor's records lead to rebuild(), which reads the records once, derives the lists from them
 * and hands these to applyPlay(), applyYours() and applyShow(). Widgets are kept and given new
 * values where the list still matches, and made again otherwise. Switching the segment only
 * changes what is visible, since both views are kept up to date.
 */
#include "home/ui/GamesTab.h"

#include "home/GameCatalog.h"
#include "home/ui/AdaptiveGridLayout.h"
#include "home/ui/EmptyNote.h"
#include "home/ui/GameCard.h"
#include "home/ui/GameLinkRow.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/MoveRow.h"
#include "platform/ui/SegmentButton.h"
#include "platform/ui/Symbols.h"
#include "status/FavoriteStatusMonitor.h"

#include <QAction>
#include <QActionGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

QLabel* sectionHeader(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(title, parent);
    label->setObjectName(objectName);
    QFont font = homeFont(HomeTextStyle::title3, parent->font());
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(4, 6, 4, 0);
    return label;
}

// A box that holds `inner` with `top` pixels above it.
QWidget* padded(QWidget* inner, int top, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, top, 0, 0);
    // The layout makes box the parent of inner, which is why applyYours() can reach the box
    // through noProgress_->parentWidget().
    column->addWidget(inner);
    return box;
}

// Deletes at once rather than later, so the old widgets have left their layout before new ones are
// added; clearing the list keeps no pointer to them.
template <typename Item> void deleteAll(QList<Item*>& items)
{
    qDeleteAll(items);
    items.clear();
}

} // namespace

// The header, the segments and both views have to exist before the closing rebuild(), which sets
// texts and visibility on them without null checks.
GamesTab::GamesTab(FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions,
    Services services, QWidget* parent)
    : QWidget(parent)
    , monitor_(monitor)
    , favorites_(std::move(favorites))
    , actions_(std::move(actions))
    , services_(std::move(services))
{
    setObjectName(u"gamesTab"_s);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeHeader());

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"gamesScroll"_s);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(16, 0, 16, 20);
    stack->setSpacing(12);
    stack->addWidget(makeSegments(content));
    noGames_ = new EmptyNote(u"No Games Yet"_s, u"gamecontroller"_s,
        u"Games on Tavren boards you've logged in to show here."_s, content);
    noGames_->setObjectName(u"noGames"_s);
    // The box is kept beside the note because hiding the note alone would leave its 40 pixels of
    // space.
    noGamesBox_ = padded(noGames_, 40, content);
    stack->addWidget(noGamesBox_);
    playView_ = new QWidget(content);
    playView_->setObjectName(u"playView"_s);
    playColumn_ = new QVBoxLayout(playView_);
    playColumn_->setContentsMargins(0, 0, 0, 0);
    playColumn_->setSpacing(12);
    stack->addWidget(playView_);
    yoursBox_ = new QWidget(content);
    // With stretches of 1, 100 and 1 the view takes nearly the whole width until it reaches
    // yoursMaximumWidth; beyond that the two sides share the rest and it stays centred.
    auto* centring = new QHBoxLayout(yoursBox_);
    centring->setContentsMargins(0, 0, 0, 0);
    centring->addStretch(1);
    centring->addWidget(makeYoursView(yoursBox_), 100);
    centring->addStretch(1);
    stack->addWidget(yoursBox_);
    // Takes up the spare height, so that a short list stays at the top of the scroll area.
    stack->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    auto* keys = new QAction(this);
    keys->setShortcuts({ QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) });
    // The keys work while the focus is on the tab or on a widget inside it, and leave the rest of
    // the window alone.
    keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(keys, &QAction::triggered, this, &GamesTab::refresh);
    addAction(keys);

    // Without a monitor the tab still works, but statusOf() finds no record for a board.
    if (monitor_) {
        connect(monitor_, &FavoriteStatusMonitor::statusesChanged, this, &GamesTab::rebuild);
        connect(monitor_, &FavoriteStatusMonitor::openViewsChanged, this, &GamesTab::rebuild);
    }
    rebuild();
}

// Empty services leave now() on the system clock.
GamesTab::GamesTab(
    FavoriteStatusMonitor* monitor, QList<Favorite> favorites, BoardActions actions, QWidget* parent)
    : GamesTab(monitor, std::move(favorites), std::move(actions), Services {}, parent)
{
}

QWidget* GamesTab::makeHeader()
{
    auto* header = new QWidget(this);
    header->setObjectName(u"gamesHeader"_s);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 12, 8);
    row->setSpacing(8);
    filter_ = new QToolButton(header);
    filter_->setObjectName(u"boardFilter"_s);
    filter_->setAccessibleName(u"Board"_s);
    filter_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The chevron after the name, as a menu's label reads.
    filter_->setLayoutDirection(Qt::RightToLeft);
    filter_->setIcon(symbolIcon(u"chevron.down"_s, HomePalette::primary(palette())));
    filter_->setPopupMode(QToolButton::InstantPopup);
    // The button already shows its own chevron, so the style's menu arrow would be a second one.
    filter_->setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    filter_->setAutoRaise(true);
    filterMenu_ = new QMenu(filter_);
    filterMenu_->setTitle(u"Board"_s);
    // Filled at each opening, so the choices and the tick follow the latest rebuild() without
    // being kept in step there.
    connect(filterMenu_, &QMenu::aboutToShow, this, &GamesTab::fillFilterMenu);
    filter_->setMenu(filterMenu_);
    row->addWidget(filter_);
    auto* title = new QLabel(u"Games"_s, header);
    title->setObjectName(u"title"_s);
    QFont titleFont = homeFont(HomeTextStyle::title2, font());
    titleFont.setBold(true);
    title->setFont(titleFont);
    row->addWidget(title);
    row->addStretch(1);
    auto* refreshButton = new QToolButton(header);
    refreshButton->setObjectName(u"refresh"_s);
    refreshButton->setIcon(symbolIcon(u"arrow.clockwise"_s, HomePalette::primary(palette())));
    refreshButton->setToolTip(u"Refresh (F5)"_s);
    refreshButton->setAccessibleName(u"Refresh"_s);
    refreshButton->setAutoRaise(true);
    connect(refreshButton, &QToolButton::clicked, this, &GamesTab::refresh);
    row->addWidget(refreshButton);
    return header;
}

QWidget* GamesTab::makeSegments(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(u"show"_s);
    box->setAccessibleName(u"Show"_s);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(4, 8, 4, 0);
    row->setSpacing(0);
    playSegment_ = new SegmentButton(u"Play"_s, box);
    playSegment_->setObjectName(u"playSegment"_s);
    // Made without a text: its title depends on the number of waiting moves and is set in
    // rebuild().
    yoursSegment_ = new SegmentButton(box);
    yoursSegment_->setObjectName(u"yoursSegment"_s);
    groupSegments({ playSegment_, yoursSegment_ }, box);
    for (SegmentButton* segment : { playSegment_, yoursSegment_ }) {
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        row->addWidget(segment, 1);
    }
    connect(playSegment_, &QPushButton::clicked, this, [this] { setSegment(home::GamesShow::play); });
    connect(yoursSegment_, &QPushButton::clicked, this, [this] { setSegment(home::GamesShow::yours); });
    return box;
}

// The rows get boxes of their own between the headers, so applyYours() can add and delete them
// without working out a position in yoursColumn_.
QWidget* GamesTab::makeYoursView(QWidget* parent)
{
    yoursView_ = new QWidget(parent);
    yoursView_->setObjectName(u"yoursView"_s);
    yoursView_->setMaximumWidth(yoursMaximumWidth);
    yoursColumn_ = new QVBoxLayout(yoursView_);
    yoursColumn_->setContentsMargins(0, 0, 0, 0);
    yoursColumn_->setSpacing(12);
    noProgress_ = new EmptyNote(
        u"No Games in Progress"_s, u"hourglass"_s, u"Start or join one from Play."_s, yoursView_);
    noProgress_->setObjectName(u"noProgress"_s);
    yoursColumn_->addWidget(padded(noProgress_, 40, yoursView_));
    moveHeader_ = sectionHeader(u"Your move"_s, u"moveHeader"_s, yoursView_);
    yoursColumn_->addWidget(moveHeader_);
    moveBox_ = new QWidget(yoursView_);
    moveColumn_ = new QVBoxLayout(moveBox_);
    moveColumn_->setContentsMargins(0, 0, 0, 0);
    moveColumn_->setSpacing(12);
    yoursColumn_->addWidget(moveBox_);
    waitingHeader_ = sectionHeader(u"Waiting on others"_s, u"waitingHeader"_s, yoursView_);
    yoursColumn_->addWidget(waitingHeader_);
    waitingBox_ = new QWidget(yoursView_);
    waitingColumn_ = new QVBoxLayout(waitingBox_);
    waitingColumn_->setContentsMargins(0, 0, 0, 0);
    waitingColumn_->setSpacing(12);
    yoursColumn_->addWidget(waitingBox_);
    return yoursView_;
}

void GamesTab::setFavorites(const QList<Favorite>& favorites)
{
    favorites_ = favorites;
    rebuild();
}

// The checked states are set here as well as by a click, so a call from code moves the segments
// too. No record is read.
void GamesTab::setSegment(home::GamesShow show)
{
    show_ = show;
    playSegment_->setChecked(show_ == home::GamesShow::play);
    yoursSegment_->setChecked(show_ == home::GamesShow::yours);
    applyShow();
}

// The id given is not final: rebuild() passes it through effectiveBoardFilter(), which may replace
// it.
void GamesTab::setBoardFilter(const std::optional<QUuid>& boardID)
{
    boardID_ = boardID;
    rebuild();
}

QAbstractButton* GamesTab::playSegment() const
{
    return playSegment_;
}

QAbstractButton* GamesTab::yoursSegment() const
{
    return yoursSegment_;
}

// Filled before it is returned, so a caller sees the current choices without opening the menu.
QMenu* GamesTab::filterMenu()
{
    fillFilterMenu();
    return filterMenu_;
}

void GamesTab::fillFilterMenu()
{
    filterMenu_->clear();
    auto* choices = new QActionGroup(filterMenu_);
    choices->setExclusive(true);
    for (const home::BoardChoice& choice : home::boardFilterChoices(boardsWithGames_)) {
        QAction* action = filterMenu_->addAction(choice.title);
        action->setCheckable(true);
        // Both sides are optional, and two empty ones are equal: a choice without an id is ticked
        // while no filter is set.
        action->setChecked(choice.boardID == boardID_);
        choices->addAction(action);
        // The id is copied into the handler because choice refers to a list that is gone once the
        // loop ends.
        connect(action, &QAction::triggered, this, [this, id = choice.boardID] { setBoardFilter(id); });
    }
}

// A board noted in records_ as having no status is answered with none and not asked for again;
// only a favorite missing from records_ goes to the monitor. The lists and rows of one rebuild()
// thus see the same records.
std::optional<boardstatus::Status> GamesTab::statusOf(const Favorite& favorite) const
{
    if (const auto found = records_.constFind(favorite.id); found != records_.constEnd())
        return *found;
    return monitor_ ? monitor_->status(favorite) : std::nullopt;
}

// A clock passed in through the services comes first. The catalog entries and the move rows both
// take their time from here.
boardstatus::Date GamesTab::now() const
{
    return services_.now ? services_.now() : boardstatus::fromDateTime(QDateTime::currentDateTimeUtc());
}

void GamesTab::refresh()
{
    // Returns at once: the records arrive through the monitor.
    if (actions_.refresh)
        actions_.refresh();
}

// The order matters, as each step reads the one before: records, boards with games, the filter
// that still holds, the boards shown, then moves and waiting games. The apply methods come last
// because they read these members rather than take them as arguments.
void GamesTab::rebuild()
{
    ++counters_.rebuilds;
    // Each record is read once per change; every list and row below takes it from here.
    records_.clear();
    for (const Favorite& favorite : favorites_)
        records_.insert(favorite.id, monitor_ ? monitor_->status(favorite) : std::nullopt);
    const home::StatusLookup lookup = [this](const Favorite& favorite) { return statusOf(favorite); };
    boardsWithGames_ = home::boardsWithGames(favorites_, lookup);
    // A filter on a board without games any more is let go, so that it can never hide everything.
    boardID_ = home::effectiveBoardFilter(boardsWithGames_, boardID_);
    shownBoards_ = home::shownBoards(boardsWithGames_, boardID_);
    yourMoves_ = home::yourMoves(shownBoards_, lookup);
    waitingGames_ = home::waitingGames(shownBoards_, lookup);

    filter_->setVisible(home::offersBoardFilter(boardsWithGames_));
    filter_->setText(home::boardFilterLabel(boardsWithGames_, boardID_));
    // The moves are those of the shown boards, so the number in the title follows the filter.
    yoursSegment_->setText(home::yoursSegmentTitle(yourMoves_.size()));
    applyPlay();
    applyYours();
    applyShow();
}

// With no games on the boards both views are hidden whichever segment is chosen, and the note
// stands alone. show_ is left as it is, so the chosen view comes back with the first game.
void GamesTab::applyShow()
{
    const bool none = boardsWithGames_.isEmpty();
    noGamesBox_->setVisible(none);
    playView_->setVisible(!none && show_ == home::GamesShow::play);
    yoursBox_->setVisible(!none && show_ == home::GamesShow::yours);
}

// The cards are children of the grid and go with it, so they are not deleted one by one. The list
// is emptied afterwards because its groups still hold the old pointers.
void GamesTab::clearGroups()
{
    for (BoardGroup& group : groups_) {
        delete group.grid;
        delete group.doorRow;
    }
    groups_.clear();
}

// Keeps one group per shown board, in the same order as the boards. Only a change in which boards
// are shown, or in their order, makes the groups again; new records for the same boards go through
// applyGroup() alone.
void GamesTab::applyPlay()
{
    QList<QPair<Favorite, boardstatus::Status>> shown;
    // Boards without a record are left out here, so the index into shown, not into shownBoards_,
    // is the one that matches groups_.
    for (const Favorite& favorite : shownBoards_) {
        if (std::optional<boardstatus::Status> status = statusOf(favorite))
            shown.append({ favorite, *status });
    }
    bool sameBoards = shown.size() == groups_.size();
    // Compared place by place: boards A, B turning into B, A count as changed, since the widgets
    // stand in the column in the old order. The size is checked first, which keeps the index
    // within groups_.
    for (qsizetype i = 0; sameBoards && i < shown.size(); ++i)
        sameBoards = groups_[i].favoriteID == shown[i].first.id;
    if (!sameBoards) {
        clearGroups();
        for (const auto& [favorite, status] : shown) {
            BoardGroup group;
            group.favoriteID = favorite.id;
            group.grid = new QWidget(playView_);
            group.grid->setObjectName(u"cards"_s);
            group.layout = new AdaptiveGridLayout(cardColumnWidth, cardSpacing, group.grid);
            group.doorRow = GameLinkRow::doorGames(favorite, actions_, playView_);
            playColumn_->addWidget(group.grid);
            playColumn_->addWidget(group.doorRow);
            groups_.append(group);
        }
    }
    // Both lists have the same length by now. A group just made has no cards yet and gets them in
    // this pass.
    for (qsizetype i = 0; i < shown.size(); ++i)
        applyGroup(groups_[i], shown[i].first, shown[i].second);
}

// Brings one board's cards up to date, in place if the entries have the same ids in the same
// order. A game added, gone or moved makes all of this board's cards again, but leaves the other
// boards' cards alone.
void GamesTab::applyGroup(BoardGroup& group, const Favorite& favorite, const boardstatus::Status& status)
{
    const QList<GameCatalog::Entry> entries = GameCatalog::entries(status, now());
    // Empty when the cards are not to name their board. It is passed on in both branches below, so
    // kept cards follow a change of the filter too.
    const std::optional<QString> boardName = home::cardsNameBoard(boardsWithGames_, boardID_)
        ? std::optional<QString>(favorite.name)
        : std::nullopt;
    bool same = entries.size() == group.cards.size();
    for (qsizetype i = 0; same && i < entries.size(); ++i)
        same = group.cards[i]->game().id() == entries[i].id();
    // Two empty lists count as the same, and nothing is done.
    if (same) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            group.cards[i]->setGame(status.board, entries[i], boardName);
        return;
    }
    deleteAll(group.cards);
    for (const GameCatalog::Entry& entry : entries) {
        auto* card = new GameCard(favorite, status.board, entry, actions_, boardName, group.grid);
        group.layout->addWidget(card);
        group.cards.append(card);
        // Counts cards made, not cards updated: a record with the same games leaves it unchanged.
        ++counters_.cardsBuilt;
    }
}

// Fills the Yours view from yourMoves_ and waitingGames_, which rebuild() must have set. Headers
// and boxes are hidden with their empty list, and the note shows only when both are empty.
void GamesTab::applyYours()
{
    const bool nothing = yourMoves_.isEmpty() && waitingGames_.isEmpty();
    // Hides the box around the note, so its space above goes as well.
    noProgress_->parentWidget()->setVisible(nothing);
    moveHeader_->setVisible(!yourMoves_.isEmpty());
    moveBox_->setVisible(!yourMoves_.isEmpty());
    waitingHeader_->setVisible(!waitingGames_.isEmpty());
    waitingBox_->setVisible(!waitingGames_.isEmpty());

    // Rows are told apart by their place in the list: the same number of rows takes the new values in place.
    if (moveRows_.size() != yourMoves_.size()) {
        // Going from two moves to three deletes both rows and makes three. Three moves of other
        // games keep the three rows, which take the new values below.
        deleteAll(moveRows_);
        for (const home::YourMove& move : yourMoves_) {
            // The board is left empty here because the loop below sets it for new and kept rows
            // alike. The row gets now() as a function, so it can ask for the time again later.
            auto* row = new MoveRow(
                move.favorite, move.game, move.move, move.favorite.name, std::nullopt, actions_,
                [this] { return now(); }, moveBox_);
            moveColumn_->addWidget(row);
            moveRows_.append(row);
            ++counters_.rowsBuilt;
        }
    }
    for (qsizetype i = 0; i < yourMoves_.size(); ++i) {
        const home::YourMove& move = yourMoves_[i];
        const std::optional<boardstatus::Status> status = statusOf(move.favorite);
        moveRows_[i]->setFavorite(move.favorite);
        moveRows_[i]->setMove(
            move.game, move.move, move.favorite.name, status ? status->board : std::nullopt);
    }
    // A list that has become empty ends here too: the old rows are deleted and none are made.
    if (waitingRows_.size() != waitingGames_.size()) {
        deleteAll(waitingRows_);
        for (const home::WaitingGame& waiting : waitingGames_) {
            auto* row = GameLinkRow::waiting(
                waiting.favorite, waiting.game, waiting.count, std::nullopt, actions_, waitingBox_);
            waitingColumn_->addWidget(row);
            waitingRows_.append(row);
            ++counters_.rowsBuilt;
        }
    }
    for (qsizetype i = 0; i < waitingGames_.size(); ++i) {
        const home::WaitingGame& waiting = waitingGames_[i];
        const std::optional<boardstatus::Status> status = statusOf(waiting.favorite);
        // The favorite goes first: when it differs, setFavorite() drops the row's game so that the
        // texts naming the board are made again. The other way round it would drop the game just
        // set.
        waitingRows_[i]->setFavorite(waiting.favorite);
        waitingRows_[i]->setWaiting(waiting.game, waiting.count, status ? status->board : std::nullopt);
    }
}

// In the order shown: board by board, and within a board in the order of its entries. The pointers
// hold only until a rebuild() replaces the cards.
QList<GameCard*> GamesTab::cards() const
{
    QList<GameCard*> all;
    for (const BoardGroup& group : groups_)
        all.append(group.cards);
    return all;
}

// One row for each board group, in the same order as the groups; a board without a record has
// none.
QList<GameLinkRow*> GamesTab::doorRows() const
{
    QList<GameLinkRow*> rows;
    for (const BoardGroup& group : groups_)
        rows.append(group.doorRow);
    return rows;
}

} // namespace tavren
