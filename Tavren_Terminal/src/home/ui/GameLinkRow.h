#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include "home/ui/FaceCache.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace tavren {

class LogoPicture;

// A row of the games tab that leads somewhere: a game waiting on others (its square logo, its name and
// "2 games · Night Owl", launching the game) or a board's door games (the controller symbol, "Door games"
// and "Night Owl · in the terminal", opening the terminal).  A chevron at the end.
class GameLinkRow : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int leadingSide = 44;
    static constexpr qreal radius = 16;

    static GameLinkRow* waiting(const Favorite& favorite, const boardstatus::Game& game, qint64 count,
        const std::optional<boardstatus::Board>& board, const BoardActions& actions,
        QWidget* parent = nullptr);
    static GameLinkRow* doorGames(
        const Favorite& favorite, const BoardActions& actions, QWidget* parent = nullptr);

    // A row keeps its place in the list, which a game of another board may take; set before its values.
    void setFavorite(const Favorite& favorite)
    {
        if (favorite == favorite_)
            return;
        favorite_ = favorite;
        game_.reset(); // the texts name the board: made again
    }
    // A waiting row's new count and record, in place.
    void setWaiting(
        const boardstatus::Game& game, qint64 count, const std::optional<boardstatus::Board>& board);

    const QString& title() const { return title_; }
    const QString& detail() const { return detail_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFace(QPainter& painter);
    size_t faceState() const;
    using Run = std::function<void(const Favorite&, const BoardActions&)>;
    GameLinkRow(Favorite favorite, BoardActions actions, QWidget* parent);
    void setTexts(const QString& title, const QString& detail);

    Favorite favorite_;
    BoardActions actions_;
    std::optional<boardstatus::Game> game_; // none: the door-games row
    qint64 count_ = 0;
    std::optional<boardstatus::Board> board_;
    QString title_;
    QString detail_;
    Run run_;
    LogoPicture* logo_ = nullptr;
    FaceCache face_;
};

} // namespace tavren
