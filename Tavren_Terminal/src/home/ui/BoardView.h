#pragma once

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QWidget>

#include <optional>

namespace tavren {

// What the boards tab asks of a card or row: which favourite it shows, a new status record for it, and
// whether a click at a point opens the board's home.  The tab's slot around it handles the menu and the drag.
class BoardView : public QWidget {
    Q_OBJECT

public:
    BoardView(Favorite favorite, QWidget* parent = nullptr);

    const Favorite& favorite() const { return favorite_; }
    // Redraws what changed; the same record again does nothing and answers false.
    virtual bool setStatus(const std::optional<boardstatus::Status>& status);
    // Whether a click at `point` (in this view's coordinates) opens the board's home page.
    virtual bool opensHomeAt(const QPoint& point) const;
    // Whether the board has a home page at all (Return on the focused slot opens it).
    virtual bool hasHome() const;

protected:
    Favorite favorite_;
};

} // namespace tavren
