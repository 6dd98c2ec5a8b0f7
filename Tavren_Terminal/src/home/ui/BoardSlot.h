#pragma once

#include "favorites/Favorite.h"
#include "favorites/FavoriteDropDelegate.h"

#include <QPoint>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace tavren {

class BoardView;
class FavoritesStore;

// What the boards tab wraps around every card and row: the board menu on a right click, the drag that
// reorders, the drop target (a `FavoriteDropDelegate` for this favourite), the click that opens the board's
// home, and the dimming of the dragged favourite.  The view inside can be replaced; the slot stays, so the
// source of a drag is never deleted while the drag runs.
class BoardSlot : public QWidget {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void(BoardSlot&)> startDrag;
        // `dragging` or `reordering` may have changed.
        std::function<void()> dragStateChanged;
        std::function<QMenu*(const Favorite&, QWidget* parent)> menu;
        std::function<void(const Favorite&)> open;
    };

    static constexpr qreal cardRadius = 20;
    static constexpr qreal dimmedOpacity = 0.4;

    BoardSlot(BoardView* view, std::optional<QUuid>& dragging, FavoritesStore& store, bool* reordering,
        Hooks hooks, QWidget* parent = nullptr);

    BoardView* view() const { return view_; }
    // Replaces the view (a changed favourite or layout); the old one is deleted.
    void setView(BoardView* view);
    const Favorite& favorite() const;
    QUuid id() const;

    // A plain row standing alone in the grid is dressed as a card.
    void setCardBackground(bool card);
    bool hasCardBackground() const { return cardBackground_; }
    void setDimmed(bool dimmed);
    bool isDimmed() const { return dimmed_; }

    // The drag entered this slot, or was dropped on it: what the drag events do, for tests without a pointer.
    void dragEntered();
    bool dropped();
    // The menu as a right click shows it; the caller owns it.
    QMenu* makeMenu(QWidget* parent);

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    BoardView* view_;
    FavoriteDropDelegate delegate_;
    Hooks hooks_;
    std::optional<QPoint> pressedAt_;
    bool cardBackground_ = false;
    bool dimmed_ = false;
};

} // namespace tavren
