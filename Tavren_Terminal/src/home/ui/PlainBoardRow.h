#pragma once

#include "favorites/BoardActions.h"
#include "home/BoardFaces.h"
#include "home/ui/BoardView.h"

namespace tavren {

// The row of a favourite that is not a Tavren board (a Telnet board, an SSH host, a local shell): a letter
// icon, its name and address, and the connect button.  It has no home page, so the row itself does nothing.
class PlainBoardRow : public BoardView {
    Q_OBJECT

public:
    PlainBoardRow(Favorite favorite, BoardActions actions, QWidget* parent = nullptr);

    const home::PlainRowFace& face() const { return face_; }

private:
    BoardActions actions_;
    home::PlainRowFace face_;
};

} // namespace tavren
