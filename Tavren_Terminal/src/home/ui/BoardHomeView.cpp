/*
 * Builds the page of one board once and then keeps it in step with the board's record. The
 * constructor makes the toolbar, head and body first, because the record is applied to widgets
 * those steps create. Later, the monitor's signals lead to applyStatus, which drops an unchanged
 * record and otherwise derives a new face_ and hands it to the banner, the online line, the tiles
 * and the games. Clicks go the other way, out through actions_ and router_, and refreshed data
 * comes back only through the monitor.
 */
#include "home/ui/BoardHomeView.h"

#include "home/GameCatalog.h"
#include "home/HomeFaces.h"
#include "home/HomeRouter.h"
#include "home/ui/AdaptiveGridLayout.h"
#include "home/ui/BoardBanner.h"
#include "home/ui/BoardMenu.h"
#include "home/ui/GameTile.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/HomeTile.h"
#include "home/ui/RoundedButton.h"
#include "platform/ui/Symbols.h"
#include "status/FavoriteStatusMonitor.h"

#include <QAction>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// The small round mark before the online line: green while somebody is on.
class OnlineDot : public QWidget {
public:
    explicit OnlineDot(QWidget* parent)
        : QWidget(parent)
    {
        setFixedSize(BoardHomeView::onlineDotSide, BoardHomeView::onlineDotSide);
    }
    void setGreen(bool green)
    {
        if (green == green_)
            return;
        green_ = green;
        // Publishes the state to code that sees the dot only as a QWidget, since this class is
        // local to the file.
        setProperty("green", green);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(green_ ? home::green : home::grey);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    bool green_ = false;
};

// Centres `widget` in the full width, at most `maximum` wide.
QHBoxLayout* centred(QWidget* widget, int maximum, QMargins margins)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(margins);
    row->setSpacing(0);
    widget->setMaximumWidth(maximum);
    row->addStretch(1);
    // The widget takes 100 of 102 parts of the row until it reaches its maximum, after which the
    // side stretches share the rest equally. In a row of 900 without margins, a maximum of 500
    // leaves 200 on each side.
    row->addWidget(widget, 100);
    row->addStretch(1);
    return row;
}

QToolButton* toolButton(
    const QString& symbol, const QString& name, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(symbolIcon(symbol, HomePalette::primary(parent->palette())));
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Compares ids position by position, so the same games in another order count as different. Two
// empty lists are the same, which spares a rebuild when there are no games.
bool sameGames(const QList<GameTile*>& tiles, const QList<GameCatalog::Entry>& entries)
{
    if (tiles.size() != entries.size())
        return false;
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        if (tiles[i]->game().id() != entries[i].id())
            return false;
    }
    return true;
}

} // namespace

BoardHomeView::BoardHomeView(Favorite favorite, FavoriteStatusMonitor* monitor, BoardActions actions,
    HomeRouter* router, Services services, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
    , monitor_(monitor)
    , actions_(std::move(actions))
    , router_(router)
    , services_(std::move(services))
{
    setObjectName(u"boardHome"_s);
    setAccessibleName(favorite_.name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = makeToolbar();
    column->addWidget(toolbar_);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(u"boardHomeScroll"_s);
    scroll_->setFrameShape(QFrame::NoFrame);
    // Keeps the content as wide as the viewport, which the centred rows and the banner's
    // width-dependent height rely on, as there is no horizontal scroll bar.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll_);
    content->setObjectName(u"boardHomeContent"_s);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 24);
    stack->setSpacing(14);
    stack->addWidget(makeHead(content));
    stack->addLayout(centred(makeBody(content), bodyMaximumWidth, {}));
    // Takes the spare height of a tall window, so that the head and body stay at the top instead
    // of spreading apart.
    stack->addStretch(1);
    scroll_->setWidget(content);
    column->addWidget(scroll_, 1);

    if (services_.refreshKeys) {
        auto* keys = new QAction(this);
        keys->setShortcuts({ QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) });
        // The keys work while the focus is on this page or one of its child widgets, so they do
        // not fire for other parts of the window.
        keys->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(keys, &QAction::triggered, this, &BoardHomeView::refresh);
        addAction(keys);
    }
    if (monitor_) {
        connect(monitor_, &FavoriteStatusMonitor::statusesChanged, this, &BoardHomeView::applyStatus);
        // Opening or closing a view can change what status() returns without a new record, because
        // the counts of open views read as 0. Both signals therefore lead to the same slot.
        connect(monitor_, &FavoriteStatusMonitor::openViewsChanged, this, &BoardHomeView::applyStatus);
    }
    // The first record is applied here directly and not through applyStatus: without a record,
    // that method would find nothing changed and return, leaving the tiles untitled and the online
    // line and games section visible.
    status_ = monitor_ ? monitor_->status(favorite_) : std::nullopt;
    face_ = home::boardPageFace(status_);
    banner_->setStatus(status_);
    onlineRow_->setVisible(face_.online.has_value());
    if (face_.online) {
        online_->setText(face_.online->text);
        // The cast holds because makeHead, which has already run, puts an OnlineDot in onlineDot_.
        static_cast<OnlineDot*>(onlineDot_)->setGreen(face_.online->green);
    }
    applyGames();
}

BoardHomeView::BoardHomeView(Favorite favorite, FavoriteStatusMonitor* monitor, BoardActions actions,
    HomeRouter* router, QWidget* parent)
    : BoardHomeView(std::move(favorite), monitor, std::move(actions), router, Services {}, parent)
{
}

BoardHomeView::~BoardHomeView()
{
    // A toolbar the host moved into its header goes with the page.
    if (toolbar_ && toolbar_->parent() != this)
        delete toolbar_;
}

QWidget* BoardHomeView::makeToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(u"boardHomeTools"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 12, 0);
    row->setSpacing(4);
    row->addStretch(1);
    QToolButton* refreshButton = toolButton(u"arrow.clockwise"_s, u"Refresh"_s, u"refresh"_s, bar);
    // Changes the tool tip only; the accessible name set by toolButton stays "Refresh".
    refreshButton->setToolTip(u"Refresh (F5)"_s);
    connect(refreshButton, &QToolButton::clicked, this, &BoardHomeView::refresh);
    row->addWidget(refreshButton);
    // An instant popup without an indicator; the menu is built for the moment it opens.
    QToolButton* more = toolButton(u"ellipsis"_s, u"More"_s, u"more"_s, bar);
    connect(more, &QToolButton::pressed, this, [this, more] {
        BoardMenu* menu = makeMoreMenu();
        // popup returns at once, so the menu has to delete itself when it closes; otherwise each
        // press would leave one more menu behind as a child of the page.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(more->mapToGlobal(QPoint(0, more->height())));
        // The open menu takes the mouse release that would normally raise the button, so it is
        // raised by hand.
        more->setDown(false);
    });
    row->addWidget(more);
    return bar;
}

BoardMenu* BoardHomeView::makeMoreMenu()
{
    // No move: a board's own page does not reorder the list.
    return new BoardMenu(favorite_, actions_, {}, {}, services_.notifier, this);
}

QWidget* BoardHomeView::makeHead(QWidget* parent)
{
    auto* head = new QWidget(parent);
    head->setObjectName(u"boardHomeHead"_s);
    auto* column = new QVBoxLayout(head);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // Starts without a record, as the constructor reads it only after the whole page is built. The
    // empty height lets the banner follow its width: with a logo, 700 wide gives 200 high.
    banner_ = new BoardBanner(favorite_, std::nullopt, std::nullopt, head);
    banner_->setCornerRadius(openTerminalRadius);
    banner_->setRoundsAllCorners(true);
    column->addLayout(centred(banner_, bannerMaximumWidth, QMargins(16, 12, 16, 0)));

    onlineRow_ = new QWidget(head);
    onlineRow_->setObjectName(u"onlineLine"_s);
    auto* row = new QHBoxLayout(onlineRow_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(8);
    onlineDot_ = new OnlineDot(onlineRow_);
    onlineDot_->setObjectName(u"onlineDot"_s);
    row->addWidget(onlineDot_);
    online_ = new QLabel(onlineRow_);
    online_->setObjectName(u"onlineText"_s);
    // Shows the text literally, so that characters that look like markup are not interpreted.
    online_->setTextFormat(Qt::PlainText);
    online_->setFont(homeFont(HomeTextStyle::subheadline, font()));
    QPalette secondary = online_->palette();
    secondary.setColor(QPalette::WindowText, HomePalette::secondary(palette()));
    online_->setPalette(secondary);
    row->addWidget(online_, 1);
    // Under the banner's leading edge, not the window's.
    column->addLayout(centred(onlineRow_, bannerMaximumWidth, QMargins(16, 0, 16, 0)));
    return head;
}

QWidget* BoardHomeView::makeBody(QWidget* parent)
{
    body_ = new QWidget(parent);
    body_->setObjectName(u"boardHomeBody"_s);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);

    openTerminal_
        = new RoundedButton(u"Open Terminal"_s, RoundedButton::Look::prominent, openTerminalRadius, body_);
    openTerminal_->setObjectName(u"openTerminal"_s);
    openTerminal_->setSymbol(u"terminal"_s);
    openTerminal_->setTint(home::green);
    openTerminal_->setFont(homeFont(HomeTextStyle::headline, font()));
    openTerminal_->setMinimumButtonHeight(openTerminalHeight);
    openTerminal_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(openTerminal_, &QAbstractButton::clicked, this, [this] {
        const Favorite favorite = favorite_;
        // With no terminal action set, the click does nothing.
        if (actions_.terminal)
            actions_.terminal(favorite);
    });
    column->addWidget(openTerminal_);

    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(10);
    const struct {
        QString symbol;
        QString objectName;
    } kinds[] = { { u"envelope"_s, u"mailTile"_s }, { u"bubble.left.and.bubble.right"_s, u"chatTile"_s },
        { u"text.bubble"_s, u"forumsTile"_s } };
    // The position i ties three places together: the order of kinds, the index runTile switches on
    // and the index applyGames uses to set titles. A tile added or moved here needs the same
    // change in both methods. The titles start empty and are filled in by applyGames.
    for (int i = 0; i < 3; ++i) {
        auto* tile = new HomeTile(
            QString(), kinds[i].symbol, [this, i] { runTile(i); }, body_);
        tile->setObjectName(kinds[i].objectName);
        tileRow->addWidget(tile, 1);
        tiles_.append(tile);
    }
    column->addLayout(tileRow);

    gamesTitle_ = new QLabel(u"Games"_s, body_);
    gamesTitle_->setObjectName(u"gamesTitle"_s);
    QFont title = homeFont(HomeTextStyle::title3, font());
    title.setBold(true);
    gamesTitle_->setFont(title);
    gamesTitle_->setContentsMargins(4, 8, 4, 0);
    column->addWidget(gamesTitle_);
    gamesGrid_ = new QWidget(body_);
    gamesGrid_->setObjectName(u"gamesGrid"_s);
    gamesLayout_ = new AdaptiveGridLayout(gameColumnWidth, gameSpacing, gamesGrid_);
    column->addWidget(gamesGrid_);
    return body_;
}

// The index is the tile's place in makeBody: 0 is mail, 1 is chat and any other value opens the
// forums. Without a router the click is ignored.
void BoardHomeView::runTile(int index)
{
    // The values of the moment of the click.
    const Favorite favorite = favorite_;
    const BoardActions actions = actions_;
    if (!router_)
        return;
    switch (index) {
    case 0:
        router_->showMail(favorite, actions);
        return;
    case 1:
        router_->showChat(favorite, actions);
        return;
    default:
        router_->showForums(favorite, actions);
        return;
    }
}

void BoardHomeView::refresh()
{
    // Returns at once: the records arrive through the monitor.
    if (actions_.refresh)
        actions_.refresh();
}

// Uses the clock given in the services when there is one, which makes time-dependent game entries
// repeatable; otherwise the system clock in UTC.
boardstatus::Date BoardHomeView::now() const
{
    return services_.now ? services_.now() : boardstatus::fromDateTime(QDateTime::currentDateTimeUtc());
}

// The slot is not told which board changed, so it reads this board's record again and compares. An
// equal record ends here, before any widget is touched or the update counted. Without a monitor
// the record is empty.
void BoardHomeView::applyStatus()
{
    std::optional<boardstatus::Status> status = monitor_ ? monitor_->status(favorite_) : std::nullopt;
    if (status == status_)
        return;
    ++counters_.statusUpdates;
    status_ = std::move(status);
    face_ = home::boardPageFace(status_);
    banner_->setStatus(status_);
    // Hides the dot and its text together; the old text may stay in the hidden label, since it is
    // set again before the line is next shown.
    onlineRow_->setVisible(face_.online.has_value());
    if (face_.online) {
        online_->setText(face_.online->text);
        static_cast<OnlineDot*>(onlineDot_)->setGreen(face_.online->green);
    }
    applyGames();
}

// Expects face_ and status_ to belong to the same record, so callers set both first. The tile
// titles always follow the face, while the game tiles are rebuilt only when the list of games
// itself changes.
void BoardHomeView::applyGames()
{
    tiles_[0]->setTitle(face_.mailTitle);
    tiles_[1]->setTitle(face_.chatTitle);
    tiles_[2]->setTitle(face_.forumsTitle);
    const QList<GameCatalog::Entry> entries
        = status_ ? GameCatalog::entries(*status_, now()) : QList<GameCatalog::Entry> {};
    const std::optional<boardstatus::Board> board = status_ ? status_->board : std::nullopt;
    gamesTitle_->setVisible(face_.showsGames);
    gamesGrid_->setVisible(face_.showsGames);
    // With the same games in the same order, the existing tiles take the new data in place and
    // stay alive, so a mere change of state does not replace a widget the user may be pointing at.
    if (sameGames(gameTiles_, entries)) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            gameTiles_[i]->setGame(board, entries[i]);
        return;
    }
    // Deleting a tile also removes its item from the grid layout, as Qt layouts drop widgets that
    // are destroyed. The list is cleared straight after, so that the next comparison never reads a
    // deleted tile.
    qDeleteAll(gameTiles_);
    gameTiles_.clear();
    for (const GameCatalog::Entry& entry : entries) {
        auto* tile = new GameTile(favorite_, board, entry, actions_, gamesGrid_);
        gamesLayout_->addWidget(tile);
        gameTiles_.append(tile);
        ++counters_.gameTilesBuilt;
    }
}

} // namespace tavren
