/*
 * Holds the favourite and gives the default answers: nothing redrawn and no home to open, until a
 * subclass overrides them.
 */
#include "home/ui/BoardView.h"

namespace tavren {

BoardView::BoardView(Favorite favorite, QWidget* parent)
    : QWidget(parent)
    , favorite_(std::move(favorite))
{
}

bool BoardView::setStatus(const std::optional<boardstatus::Status>&)
{
    return false;
}

bool BoardView::opensHomeAt(const QPoint&) const
{
    return false;
}

bool BoardView::hasHome() const
{
    return false;
}

} // namespace tavren
