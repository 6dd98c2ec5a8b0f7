#pragma once

#include "favorites/BoardActions.h"
#include "favorites/Favorite.h"
#include "home/GameCatalog.h"
#include "status/BoardStatus.h"

#include "home/ui/FaceCache.h"

#include <QAbstractButton>

#include <optional>

namespace tavren {

class LogoPicture;

// A game of a board's home page: its wide logo, a headline and a detail line; a click runs the entry's
// main action.  Gold-edged while a move waits.
class GameTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int logoHeight = 84;
    static constexpr qreal radius = 18;
    static constexpr qreal moveBorderWidth = 1.5;

    GameTile(Favorite favorite, std::optional<boardstatus::Board> board, GameCatalog::Entry game,
        BoardActions actions, QWidget* parent = nullptr);

    // A new record's entry for the same game: drawn in place, the logo asked for only when it changed.
    void setGame(const std::optional<boardstatus::Board>& board, const GameCatalog::Entry& game);
    const GameCatalog::Entry& game() const { return game_; }

    QColor headlineColor() const;
    bool hasMoveBorder() const { return game_.yourMove; }
    // The detail as drawn: a single space for none, so every tile keeps two lines.
    QString shownDetail() const;
    bool showsLogo() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFace(QPainter& painter);
    size_t faceState() const;
    QRectF logoFrame() const;
    QFont headlineFont() const;
    QFont detailFont() const;

    Favorite favorite_;
    std::optional<boardstatus::Board> board_;
    GameCatalog::Entry game_;
    BoardActions actions_;
    LogoPicture* logo_;
    bool shown_ = false; // a first entry was taken
    FaceCache face_;
};

} // namespace tavren
