/*
 * Draws the stored favourites as a column of cards, or a placeholder page when there are none, and
 * turns clicks into board commands. The store's change signal runs reload, which discards the
 * cards and builds new ones in list order, so no card is updated in place. Card buttons, menu
 * items and double clicks meet in perform, which calls the matching optional action or, for the
 * two move commands, changes the store. Cards and menus carry their own copy of the favourite and
 * find it in the store by id when its position matters.
 */
#include "favorites/ui/FavoritesHomeList.h"

#include "favorites/FavoritesStore.h"
#include "favorites/ui/FavoriteStyle.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavren {

namespace {

// A card that offers the board menu on a right click and connects on a double click.
class BoardCard : public QFrame {
public:
    // The card keeps a copy of the favourite, so its handlers do not depend on an element of the
    // store's list staying where it was.
    BoardCard(FavoritesHomeList& list, Favorite favorite)
        : list_(list)
        , favorite_(std::move(favorite))
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        // The menu is built at the moment of the click, so its items reflect the position the
        // favourite has in the store now. popup returns at once, so the menu cannot be deleted
        // here: it deletes itself on closing, or goes with the card that is its parent.
        QMenu* menu = list_.makeMenu(favorite_, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { list_.perform(BoardCommand::connect, favorite_); }

private:
    FavoritesHomeList& list_;
    Favorite favorite_;
};

QToolButton* frontEndButton(const QString& symbol, const QString& title, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(FavoriteStyle::symbol(symbol));
    button->setText(title);
    button->setToolTip(title);
    // An icon theme may lack the symbol; the title is then shown as text, as an icon-only button
    // would be empty.
    button->setToolButtonStyle(button->icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
    button->setIconSize({ 20, 20 });
    button->setAutoRaise(true);
    button->setObjectName(title.toLower());
    return button;
}

} // namespace

// The store is kept by reference and used by later reloads, menus and moves, so it must outlive
// this widget. The cards layout, the page stack and both of its pages have to exist before the
// closing reload, which fills the one and switches the other.
FavoritesHomeList::FavoritesHomeList(FavoritesStore& store, BoardActions actions, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , actions_(std::move(actions))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 14, 16, 10);
    toolbar->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Favorites"));
    title->setFont(FavoriteStyle::title(*title));
    toolbar->addWidget(title);
    toolbar->addStretch(1);
    auto addTool = [&](const QString& symbol, const QString& text, const QString& name,
                       const std::function<void()>& action) {
        auto* button = new QPushButton(FavoriteStyle::symbol(symbol), text);
        button->setObjectName(name);
        button->setAutoDefault(false);
        // The action is captured by value, as a reference to addTool's parameter must not be
        // relied on after the constructor returns. An empty action leaves the button visible, and
        // a click on it does nothing.
        connect(button, &QPushButton::clicked, this, [action] {
            if (action)
                action();
        });
        toolbar->addWidget(button);
        return button;
    };
    addTool(QStringLiteral("globe"), QStringLiteral("Quick Connect"), QStringLiteral("quickConnect"),
        actions_.quickConnect);
    addTool(QStringLiteral("plus"), QStringLiteral("Add Board"), QStringLiteral("addBoard"), actions_.add);
    auto* settings = new QToolButton;
    settings->setObjectName(QStringLiteral("settings"));
    settings->setIcon(FavoriteStyle::symbol(QStringLiteral("gearshape")));
    settings->setText(QStringLiteral("Settings"));
    settings->setToolTip(QStringLiteral("Settings"));
    settings->setAutoRaise(true);
    settings->setIconSize({ 20, 20 });
    connect(settings, &QToolButton::clicked, this, [this] {
        if (actions_.settings)
            actions_.settings();
    });
    toolbar->addWidget(settings);
    column->addLayout(toolbar);
    column->addWidget(FavoriteStyle::divider());

    auto* pages = new QWidget;
    stack_ = new QStackedLayout(pages);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("boardList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    listPage_ = new QWidget;
    listPage_->setObjectName(QStringLiteral("boardListPage"));
    auto* pageColumn = new QVBoxLayout(listPage_);
    pageColumn->setContentsMargins(16, 16, 16, 20);
    cards_ = new QVBoxLayout;
    cards_->setSpacing(10);
    // The cards have a layout of their own inside the page column, so reload can empty it
    // completely while the margins and the stretch that keeps the cards at the top remain.
    pageColumn->addLayout(cards_);
    pageColumn->addStretch(1);
    scroll->setWidget(listPage_);
    // The order of these two calls matters: reload selects the pages by number, 0 for the
    // scrolling list and 1 for the empty state.
    stack_->addWidget(scroll);
    stack_->addWidget(makeEmptyState());
    column->addWidget(pages, 1);

    connect(&store_, &FavoritesStore::favoritesChanged, this, &FavoritesHomeList::reload);
    reload();
}

QWidget* FavoritesHomeList::makeEmptyState()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    auto* inner = new QVBoxLayout;
    inner->setSpacing(14);
    inner->addWidget(
        FavoriteStyle::symbolLabel(QStringLiteral("server.rack"), 48, page), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("No Favorites"));
    title->setFont(FavoriteStyle::title(*title));
    title->setAlignment(Qt::AlignCenter);
    inner->addWidget(title);
    auto* description
        = FavoriteStyle::captionLabel(QStringLiteral("Add a BBS to get started, or use Quick Connect."));
    description->setAlignment(Qt::AlignCenter);
    inner->addWidget(description);
    auto* add = new QPushButton(QStringLiteral("Add Favorite"));
    add->setObjectName(QStringLiteral("addFavorite"));
    add->setDefault(true);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: #3478c6; border: none; border-radius: 6px; "
                       "padding: 6px 18px; font-weight: bold; } QPushButton:hover { background: "
                       "#3d86d8; } QPushButton:pressed { background: #2b64a6; }"));
    // Shares the add action with the toolbar's Add Board button; the action is looked up at the
    // click and may be empty.
    connect(add, &QPushButton::clicked, this, [this] {
        if (actions_.add)
            actions_.add();
    });
    inner->addWidget(add, 0, Qt::AlignHCenter);
    column->addLayout(inner);
    column->addStretch(1);
    return page;
}

void FavoritesHomeList::reload()
{
    // Taking an item out of the layout hands over the layout item but not the widget in it, so the
    // two are disposed of separately. The widget goes through deleteLater because a reload can be
    // set off from a card's own button or menu, whose handler is still running and must not lose
    // its sender.
    while (QLayoutItem* item = cards_->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const QList<Favorite>& favorites = store_.favorites();
    for (qsizetype i = 0; i < favorites.size(); ++i)
        cards_->addWidget(makeCard(favorites[i], i));
    stack_->setCurrentIndex(favorites.isEmpty() ? 1 : 0);
}

// Builds one card from left to right: symbol, name with subtitle, front-end buttons, menu and
// Connect. The button handlers capture the favourite by value, because the reference points into
// the store's list, which may change while the card is on screen.
QWidget* FavoritesHomeList::makeCard(const Favorite& favorite, qsizetype position)
{
    auto* card = new BoardCard(*this, favorite);
    card->setObjectName(QStringLiteral("boardCard"));
    card->setProperty("favoriteID", Favorite::idText(favorite.id));
    card->setFrameShape(QFrame::StyledPanel);
    // The selector limits the background and border to the card; a bare rule would pass down to
    // the labels and buttons inside it.
    card->setStyleSheet(QStringLiteral("#boardCard { background: palette(base); border: 1px solid "
                                       "rgba(0,0,0,36); border-radius: 10px; }"));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(12);

    const bool shell = favorite.connectionProtocol == ConnectionProtocol::localShell;
    row->addWidget(FavoriteStyle::symbolLabel(
        shell ? QStringLiteral("terminal") : QStringLiteral("server.rack"), 32, card));

    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* name = FavoriteStyle::headlineLabel(favorite.name, card);
    name->setObjectName(QStringLiteral("boardName"));
    titleRow->addWidget(name);
    if (favorite.isTavren) {
        auto* badge = new QLabel(QStringLiteral("Tavren BBS"), card);
        badge->setObjectName(QStringLiteral("tavrenBadge"));
        badge->setFont(FavoriteStyle::caption(*badge));
        badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: #3478c6; border-radius: 6px; "
                                            "padding: 1px 6px; }"));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    names->addLayout(titleRow);
    names->addWidget(FavoriteStyle::captionLabel(boardSubtitle(favorite), card));
    // The stretch factor gives the names the spare width, which pushes the buttons to the right
    // edge.
    row->addLayout(names, 1);

    if (favorite.isTavren) {
        const struct {
            const char* symbol;
            const char* title;
            BoardCommand command;
        } frontEnds[] = {
            { "bubble.left.and.bubble.right.fill", "Chat", BoardCommand::chat },
            { "envelope.fill", "Mail", BoardCommand::mail },
            { "text.bubble.fill", "Forums", BoardCommand::forums },
        };
        for (const auto& each : frontEnds) {
            QToolButton* button
                = frontEndButton(QString::fromLatin1(each.symbol), QString::fromLatin1(each.title), card);
            // The command is copied into the handler, since the table and its loop variable are
            // gone by the time the button is clicked.
            connect(button, &QToolButton::clicked, this,
                [this, favorite, command = each.command] { perform(command, favorite); });
            row->addWidget(button);
        }
    }

    auto* more = new QToolButton(card);
    more->setObjectName(QStringLiteral("boardMenu"));
    more->setText(QStringLiteral("⋯"));
    more->setToolTip(QStringLiteral("More"));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu does not take ownership, so the menu is made a child of the button and is deleted
    // with the card. Unlike the right-click menu it is filled now, with the position at this
    // reload, and stays as it is until the card is rebuilt.
    more->setMenu(makeMenu(favorite, more));
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    row->addWidget(more);

    auto* connectButton = new QPushButton(QStringLiteral("Connect"), card);
    connectButton->setObjectName(QStringLiteral("connect"));
    connectButton->setAutoDefault(false);
    connectButton->setCursor(Qt::PointingHandCursor);
    connectButton->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; background: #2e9d4f; border: none; border-radius: 6px; padding: 6px "
        "16px; "
        "font-weight: bold; } QPushButton:hover { background: #34b05a; } QPushButton:pressed { background: "
        "#26843f; }"));
    connect(connectButton, &QPushButton::clicked, this,
        [this, favorite] { perform(BoardCommand::connect, favorite); });
    row->addWidget(connectButton);
    Q_UNUSED(position);
    return card;
}

// Looks up the current position by id, because boardMenuItems is given both the position and the
// number of favourites. A favourite no longer in the store is passed on with position -1. The menu
// belongs to the parent; its items call perform with their own copy of the favourite.
QMenu* FavoritesHomeList::makeMenu(const Favorite& favorite, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QList<Favorite>& favorites = store_.favorites();
    qsizetype position = -1;
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        if (favorites[i].id == favorite.id) {
            position = i;
            break;
        }
    }
    for (const BoardMenuItem& item : boardMenuItems(favorite, position, favorites.size())) {
        if (item.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        connect(action, &QAction::triggered, this,
            [this, favorite, command = item.command] { perform(command, favorite); });
    }
    return menu;
}

// The single place where a command becomes an effect. Moves are carried out here on the store,
// while the other commands are passed to the owner's action together with the favourite; a command
// whose action is empty is ignored.
void FavoritesHomeList::perform(BoardCommand command, const Favorite& favorite)
{
    auto run = [&](const std::function<void(const Favorite&)>& action) {
        if (action)
            action(favorite);
    };
    switch (command) {
    case BoardCommand::connect:
        run(actions_.terminal);
        break;
    case BoardCommand::connectWithoutLogin:
        run(actions_.terminalWithoutLogin);
        break;
    case BoardCommand::club:
        run(actions_.club);
        break;
    case BoardCommand::chat:
        run(actions_.chat);
        break;
    case BoardCommand::mail:
        run(actions_.mail);
        break;
    case BoardCommand::forums:
        run(actions_.forums);
        break;
    case BoardCommand::edit:
        run(actions_.edit);
        break;
    case BoardCommand::moveUp:
        move(favorite, -1);
        break;
    case BoardCommand::moveDown:
        move(favorite, 1);
        break;
    case BoardCommand::remove:
        run(actions_.remove);
        break;
    }
}

void FavoritesHomeList::move(const Favorite& favorite, int step)
{
    // The position is searched for afresh, as the caller's copy of the favourite says nothing
    // about where it stands now.
    const QList<Favorite>& favorites = store_.favorites();
    qsizetype from = -1;
    for (qsizetype i = 0; i < favorites.size(); ++i) {
        if (favorites[i].id == favorite.id)
            from = i;
    }
    const qsizetype to = from + step;
    // The check on from cannot be left to the check on to: an id that was not found gives from =
    // -1, and a step of 1 then gives to = 0, which looks valid. Moving the first favourite up or
    // the last one down also ends here without touching the store.
    if (from < 0 || to < 0 || to >= favorites.size())
        return;
    // The store's offset counts positions before the element is taken out.
    store_.move(from, from < to ? to + 1 : to);
}

} // namespace tavren
