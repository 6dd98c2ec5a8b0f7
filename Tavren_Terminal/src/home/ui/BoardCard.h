#pragma once

#include "favorites/BoardActions.h"
#include "home/BoardFaces.h"
#include "home/ui/BoardView.h"

#include <QList>

#include <functional>

class QHBoxLayout;
class QLabel;

namespace tavren {

class ActionTile;
class BoardBanner;
class GamesTile;
class HomeRouter;
class OnlinePill;

// The expanded form of a Tavren board: its banner with who is online, its address, what waits there and the
// Terminal, Mail, Chat and Forums tiles, then its games.  A new record changes only what it touches: the
// banner and its logo stay, the tiles take new counts.
class BoardCard : public BoardView {
    Q_OBJECT

public:
    static constexpr qreal radius = 22;

    BoardCard(Favorite favorite, std::optional<boardstatus::Status> status, BoardActions actions,
        HomeRouter* router, QWidget* parent = nullptr);

    bool setStatus(const std::optional<boardstatus::Status>& status) override;
    bool opensHomeAt(const QPoint& point) const override;
    bool hasHome() const override { return true; }

    const home::CardFace& face() const { return face_; }
    BoardBanner* banner() const { return banner_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeTitleRow();
    QWidget* makeAddressLine();
    QWidget* makeTileRow();
    void runTile(home::TileKind kind);
    void applyFace();
    void placePill();

    std::optional<boardstatus::Status> status_;
    BoardActions actions_;
    HomeRouter* router_;
    bool hasCredentials_;
    home::CardFace face_;
    BoardBanner* banner_ = nullptr;
    OnlinePill* pill_ = nullptr;
    QWidget* titleRow_ = nullptr;
    QWidget* addressLine_ = nullptr;
    QLabel* summary_ = nullptr;
    QHBoxLayout* tiles_ = nullptr;
    QList<ActionTile*> actionTiles_;
    GamesTile* gamesTile_ = nullptr;
};

} // namespace tavren
