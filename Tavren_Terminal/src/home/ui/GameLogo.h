#pragma once

#include "status/BoardStatus.h"
#include "status/LogoCache.h"

#include <QWidget>

#include <optional>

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF logoArea() const;

    boardstatus::Game game_;
    LogoCache::Shape shape_;
    LogoPicture* logo_;
};

} // namespace tavren
