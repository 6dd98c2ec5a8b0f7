#pragma once

#include "favorites/BoardActions.h"
#include "home/BoardFaces.h"
#include "home/ui/BoardView.h"

class QLabel;

namespace tavren {

class BoardIcon;
class ConnectButton;
class StatusChips;

// The compact form of a Tavren board: its icon and name with who is online, up to three waiting chips (or
// a quiet second line), and the connect button.
class CompactBoardRow : public BoardView {
    Q_OBJECT

public:
    CompactBoardRow(Favorite favorite, std::optional<boardstatus::Status> status, BoardActions actions,
        QWidget* parent = nullptr);

    bool setStatus(const std::optional<boardstatus::Status>& status) override;
    bool opensHomeAt(const QPoint& point) const override;
    bool hasHome() const override { return true; }

    const home::CompactRowFace& face() const { return face_; }

private:
    void applyFace();

    std::optional<boardstatus::Status> status_;
    BoardActions actions_;
    home::CompactRowFace face_;
    BoardIcon* icon_ = nullptr;
    QLabel* offline_ = nullptr;
    QWidget* onlineDot_ = nullptr;
    QLabel* onlineCount_ = nullptr;
    StatusChips* chips_ = nullptr;
    QLabel* secondLine_ = nullptr;
    ConnectButton* connect_ = nullptr;
};

} // namespace tavren
