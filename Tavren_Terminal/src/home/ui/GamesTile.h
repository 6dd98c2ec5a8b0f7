#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QToolButton>

namespace tavren {

// The games command of a board card: a tile that opens a menu of the board's games, gold while a move waits.
class GamesTile : public QToolButton {
    Q_OBJECT

public:
    GamesTile(Favorite favorite, boardstatus::Status status, BoardActions actions, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 84, 64 }; }
    QSize minimumSizeHint() const override { return { 60, 60 }; }
    qint64 waitingCount() const { return waiting_; }
    // A new record: the face follows at once, the menu the next time it opens (never while it is open).
    void setStatus(const boardstatus::Status& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fillMenu();

    Favorite favorite_;
    boardstatus::Status status_;
    BoardActions actions_;
    qint64 waiting_;
    bool menuStale_ = false;
};

} // namespace tavren
