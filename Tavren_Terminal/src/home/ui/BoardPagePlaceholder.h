#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QWidget>

#include <optional>

namespace tavren {

class BoardBanner;

// The stand-in for a board's home page until the page itself exists: the board's banner, its name and
// "Open Terminal".  The tab's header shows the title and the way back.
class BoardPagePlaceholder : public QWidget {
    Q_OBJECT

public:
    BoardPagePlaceholder(Favorite favorite, std::optional<boardstatus::Status> status, BoardActions actions,
        QWidget* parent = nullptr);

    const Favorite& favorite() const { return favorite_; }
    void setStatus(const std::optional<boardstatus::Status>& status);

private:
    Favorite favorite_;
    BoardActions actions_;
    BoardBanner* banner_ = nullptr;
};

} // namespace tavren
