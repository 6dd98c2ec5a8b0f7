#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include "home/ui/FaceCache.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace tavren {

class LogoPicture;
class RoundedButton;

// One move waiting for the user: the game's square logo, "Kestrune #7", the round, the time left and the
// board, and "Play", which launches that game number.
class MoveRow : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<boardstatus::Date()>;

    static constexpr int padding = 12;
    static constexpr int logoSide = 44;
    static constexpr qreal logoRadius = 10;
    static constexpr qreal radius = 16;

    // `now` measures the deadline; the current time when none.
    MoveRow(Favorite favorite, boardstatus::Game game, boardstatus::Move move, QString boardName,
        std::optional<boardstatus::Board> board, BoardActions actions, Clock now = {},
        QWidget* parent = nullptr);

    // A row keeps its place in the list, which a move of another board may take.
    void setFavorite(const Favorite& favorite)
    {
        if (favorite == favorite_)
            return;
        favorite_ = favorite;
        shown_ = false;
    }
    void setMove(const boardstatus::Game& game, const boardstatus::Move& move, const QString& boardName,
        const std::optional<boardstatus::Board>& board);

    QString title() const;
    QString detail() const;
    RoundedButton* playButton() const { return play_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

    void resizeEvent(QResizeEvent* event) override;

private:
    void paintFace(QPainter& painter);
    size_t faceState() const;
    void placePlay();
    QRectF logoFrame() const;

    Favorite favorite_;
    boardstatus::Game game_;
    boardstatus::Move move_;
    QString boardName_;
    std::optional<boardstatus::Board> board_;
    BoardActions actions_;
    Clock now_;
    LogoPicture* logo_;
    RoundedButton* play_;
    bool shown_ = false; // a first move was taken
    FaceCache face_;
};

} // namespace tavren
