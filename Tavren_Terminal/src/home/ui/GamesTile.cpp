/*
 * Draws a tile button that drops down a menu of a board's games and starts the one chosen. The
 * status record feeds both halves: its count of waiting moves sets the tile's colours, badge and
 * accessible name, and its catalog entries become the menu's items. A new record repaints the tile
 * at once but only marks the menu stale, to be refilled as it next opens. A click on an item
 * closes the menu and triggers its action, which calls the entry's play function.
 */
#include "home/ui/GamesTile.h"

#include "home/GameCatalog.h"
#include "home/HomeFaces.h"
#include "home/ui/ActionTile.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"
#include "home/ui/TileBadge.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

namespace {

// A two-line menu item: the game's name over the entry's headline, both plain text.
class GameMenuItem : public QWidget {
public:
    GameMenuItem(const QString& name, const QString& headline, std::function<void()> chosen, QWidget* parent)
        : QWidget(parent)
        , chosen_(std::move(chosen))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 4, 16, 4);
        layout->setSpacing(0);
        auto* title = new QLabel(name, this);
        title->setTextFormat(Qt::PlainText);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        detail_ = new QLabel(headline, this);
        detail_->setTextFormat(Qt::PlainText);
        detail_->setFont(homeFont(HomeTextStyle::caption, font()));
        layout->addWidget(title);
        layout->addWidget(detail_);
        // Makes Qt repaint the item when the pointer enters or leaves, which is when the
        // underMouse() test in paintEvent changes its answer.
        setAttribute(Qt::WA_Hover);
        followPalette();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!underMouse())
            return;
        QPainter painter(this);
        QColor hover = HomePalette::accent(palette());
        hover.setAlphaF(0.2f);
        painter.fillRect(rect(), hover);
    }

    // A widget in a menu gets the click itself; the menu would not run the action.
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (chosen_)
            chosen_();
    }

    void changeEvent(QEvent* event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            followPalette();
    }

private:
    // A colour role set on the label itself no longer follows the parent's palette, so it is
    // worked out again at each palette change.
    void followPalette()
    {
        QPalette secondary = palette();
        secondary.setColor(QPalette::WindowText, HomePalette::secondary(palette()));
        detail_->setPalette(secondary);
    }

    std::function<void()> chosen_;
    QLabel* detail_ = nullptr;
};

} // namespace

// The count is read from status_ because the parameter has been moved from by then; this relies on
// status_ being declared before waiting_.
GamesTile::GamesTile(Favorite favorite, boardstatus::Status status, BoardActions actions, QWidget* parent)
    : QToolButton(parent)
    , favorite_(std::move(favorite))
    , status_(std::move(status))
    , actions_(std::move(actions))
    , waiting_(status_.yourMoveCount())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(60);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(u"QToolButton::menu-indicator { image: none; width: 0px; }"_s);
    setCursor(Qt::PointingHandCursor);
    setText(u"Games"_s);
    setAccessibleName(home::actionTileName(u"Games"_s, waiting_));
    auto* menu = new QMenu(this);
    menu->setAccessibleName(u"Games"_s);
    setMenu(menu);
    connect(menu, &QMenu::aboutToShow, this, [this] {
        if (!menuStale_)
            return;
        menuStale_ = false;
        this->menu()->clear();
        fillMenu();
    });
    // The first fill happens here: menuStale_ starts false, so the handler above does nothing
    // until setStatus brings a different record.
    fillMenu();
}

void GamesTile::setStatus(const boardstatus::Status& status)
{
    if (status == status_)
        return;
    status_ = status;
    waiting_ = status_.yourMoveCount();
    setAccessibleName(home::actionTileName(u"Games"_s, waiting_));
    menuStale_ = true;
    update();
}

void GamesTile::fillMenu()
{
    for (const GameCatalog::Entry& entry : GameCatalog::entries(status_)) {
        // The menu is the action's parent, so clear() deletes the action and its widget before a
        // refill.
        auto* item = new QWidgetAction(menu());
        item->setText(entry.game.name + u" — "_s + entry.headline);
        QMenu* owner = menu();
        item->setDefaultWidget(new GameMenuItem(
            entry.game.name, entry.headline,
            [item, owner] {
                owner->close();
                item->trigger();
            },
            owner));
        // A click, through trigger(), and a choice made with the keyboard both arrive here. The
        // action keeps its own copy of the play function, since it runs after the loop's entry is
        // gone.
        connect(item, &QAction::triggered, this, [this, play = entry.play] {
            if (play)
                play(favorite_, actions_);
        });
        menu()->addAction(item);
    }
}

void GamesTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Leaves 6 pixels free at the top and right for the badge, which is placed at the widget's top
    // right corner: at 84 by 64 the tile is 78 by 58 and starts 6 down.
    const QRectF area = QRectF(rect()).adjusted(0, 6, -6, 0);
    ActionTile::Face face;
    if (waiting_ > 0)
        face = { home::goldDeep, home::gold, 1.5, home::goldLight, home::goldLight };
    else
        face = { HomePalette::tile(palette()), HomePalette::tileEdge(palette()), 1,
            HomePalette::accent(palette()), HomePalette::primary(palette()) };
    ActionTile::paintTile(painter, area, face, u"gamecontroller"_s, u"Games"_s, font(), devicePixelRatioF());
    TileBadge::paint(painter, QPointF(width(), 0), waiting_, false, home::gold, home::goldBadgeText, font());
}

} // namespace tavren
