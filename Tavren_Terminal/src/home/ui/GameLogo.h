#pragma once

#include "status/BoardStatus.h"
#include "status/LogoCache.h"

#include <QWidget>

#include <optional>

class QPainter;

namespace tavren {

class LogoPicture;

// A game's logo, square or 3.5 : 1, on the game's tint; the game's name while no picture is there.
class GameLogo : public QWidget {
    Q_OBJECT

public:
    GameLogo(QString host, std::optional<boardstatus::Board> board, boardstatus::Game game,
        LogoCache::Shape shape, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    bool showsLogo() const;
    qreal aspect() const;

    // The box of the shape's proportions that covers `frame`, centred: a picture drawn in it and clipped to
    // the frame fills the frame.
    static QRectF coverBox(const QRectF& frame, LogoCache::Shape shape);
    // A logo drawn by a view that holds its own picture: the game's tint in `frame` (rounded by `radius`),
    // the picture at `box`, or the game's name while there is none.
    static void paint(QPainter& painter, const QRectF& frame, const QRectF& box,
        const boardstatus::Game& game, LogoCache::Shape shape, const QPixmap& picture, const QFont& base,
        qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF logoArea() const;

    boardstatus::Game game_;
    LogoCache::Shape shape_;
    LogoPicture* logo_;
};

} // namespace tavren
