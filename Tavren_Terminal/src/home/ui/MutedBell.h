#pragma once

#include "favorites/Favorite.h"

#include <QWidget>

namespace tavren {

class Defaults;

// A small crossed-out bell while the board's notifications are muted; it follows "mutedBoardIDs" by itself.
class MutedBell : public QWidget {
    Q_OBJECT

public:
    explicit MutedBell(Favorite favorite, Defaults* defaults = nullptr, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { side, side }; }
    bool showsBell() const { return muted_; }

    static constexpr int side = 14;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void reread();

    Favorite favorite_;
    Defaults& defaults_;
    bool muted_ = false;
};

} // namespace tavren
