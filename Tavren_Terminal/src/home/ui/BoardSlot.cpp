/*
 * Wraps a replaceable board view and turns mouse, key and drag events into calls of the owner's
 * hooks. A left press is remembered until it becomes either a drag or a click, never both. Drops
 * go to the delegate, which works on the dragging and reordering state shared with the owner, and
 * the owner is told afterwards. Each hook may be empty, and its event then has no effect beyond
 * the slot.
 */
#include "home/ui/BoardSlot.h"

#include "home/BoardFaces.h"
#include "home/ui/BoardView.h"
#include "home/ui/HomePalette.h"
#include "platform/ui/FocusRing.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavren {

// The delegate takes the favourite's id here and is never given another, so every later view has
// to show a favourite with the same id. The layout makes the slot the view's parent.
BoardSlot::BoardSlot(BoardView* view, std::optional<QUuid>& dragging, FavoritesStore& store, bool* reordering,
    Hooks hooks, QWidget* parent)
    : QWidget(parent)
    , view_(view)
    , delegate_(view->favorite().id, dragging, store, reordering)
    , hooks_(std::move(hooks))
{
    setObjectName(QStringLiteral("boardSlot"));
    setAcceptDrops(true);
    // Reachable from the keyboard: Return opens the board's home, the menu key its menu.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(home::boardHomeName(view->favorite()));
    new FocusRing(this, cardRadius);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
}

const Favorite& BoardSlot::favorite() const
{
    return view_->favorite();
}

QUuid BoardSlot::id() const
{
    return view_->favorite().id;
}

void BoardSlot::setView(BoardView* view)
{
    if (view == view_)
        return;
    // The layout has to find the old view to swap it, so the deletion comes after.
    layout()->replaceWidget(view_, view);
    delete view_;
    view_ = view;
    view_->show();
    updateGeometry();
}

bool BoardSlot::hasHeightForWidth() const
{
    return view_->hasHeightForWidth() || (view_->layout() && view_->layout()->hasHeightForWidth());
}

// A view whose layout trades height for width is measured through that layout, and other views
// answer for themselves.
int BoardSlot::heightForWidth(int width) const
{
    if (view_->layout() && view_->layout()->hasHeightForWidth())
        return view_->layout()->totalHeightForWidth(width);
    return view_->heightForWidth(width);
}

QSize BoardSlot::sizeHint() const
{
    return view_->sizeHint();
}

void BoardSlot::setCardBackground(bool card)
{
    if (card == cardBackground_)
        return;
    cardBackground_ = card;
    update();
}

void BoardSlot::setDimmed(bool dimmed)
{
    if (dimmed == dimmed_)
        return;
    dimmed_ = dimmed;
    if (dimmed_) {
        auto* effect = new QGraphicsOpacityEffect(this);
        effect->setOpacity(dimmedOpacity);
        setGraphicsEffect(effect);
    } else {
        // Clearing the effect also deletes it, so an undimmed slot is painted directly again.
        setGraphicsEffect(nullptr);
    }
}

void BoardSlot::dragEntered()
{
    // The delegate goes first, because the hook's receiver reads the state it may have changed.
    delegate_.dropEntered();
    if (hooks_.dragStateChanged)
        hooks_.dragStateChanged();
}

bool BoardSlot::dropped()
{
    const bool accepted = delegate_.performDrop();
    if (hooks_.dragStateChanged)
        hooks_.dragStateChanged();
    return accepted;
}

QMenu* BoardSlot::makeMenu(QWidget* parent)
{
    return hooks_.menu ? hooks_.menu(view_->favorite(), parent) : nullptr;
}

void BoardSlot::paintEvent(QPaintEvent*)
{
    if (!cardBackground_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel on each side keeps the 1-pixel outline inside the widget: at a width of 200 it
    // runs from 0.5 to 199.5.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cardRadius, cardRadius);
    painter.fillPath(shape, HomePalette::card(palette()));
    painter.setPen(QPen(HomePalette::tileEdge(palette()), 1));
    painter.drawPath(shape);
}

void BoardSlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    pressedAt_ = event->position().toPoint();
    event->accept();
}

void BoardSlot::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressedAt_ || !(event->buttons() & Qt::LeftButton))
        return;
    // With a start distance of 10, a movement of (6, 3) adds up to 9 and waits, while (6, 5) makes
    // 11 and starts the drag.
    if ((event->position().toPoint() - *pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Forgotten before the hook runs, so the release that ends the drag cannot count as a click.
    pressedAt_.reset();
    if (hooks_.startDrag)
        hooks_.startDrag(*this);
}

void BoardSlot::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button's release forgets the press, so a right release during a left press cancels the
    // click.
    const std::optional<QPoint> pressed = std::exchange(pressedAt_, std::nullopt);
    if (!pressed || event->button() != Qt::LeftButton)
        return;
    const QPoint inView = view_->mapFrom(this, event->position().toPoint());
    // Press and release must both lie where the view opens its home; sliding on or off that area
    // opens nothing.
    if (view_->opensHomeAt(inView) && view_->opensHomeAt(view_->mapFrom(this, *pressed)) && hooks_.open)
        hooks_.open(view_->favorite());
}

void BoardSlot::keyPressEvent(QKeyEvent* event)
{
    const bool activate
        = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
    if (!activate || !view_->hasHome() || !hooks_.open) {
        // Keys not used here go to the base class, which lets them travel on to the parent.
        QWidget::keyPressEvent(event);
        return;
    }
    hooks_.open(view_->favorite());
}

void BoardSlot::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeMenu(this);
    if (!menu)
        return;
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void BoardSlot::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    event->setDropAction(Qt::MoveAction);
    // Qt sends the later move and drop events only to a widget that accepted the enter.
    event->accept();
    dragEntered();
}

void BoardSlot::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void BoardSlot::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasText())
        return;
    event->setDropAction(Qt::MoveAction);
    if (dropped())
        event->accept();
}

} // namespace tavren
