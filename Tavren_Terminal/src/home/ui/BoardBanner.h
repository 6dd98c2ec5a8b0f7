#pragma once

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QWidget>

#include <optional>

namespace tavren {

class LogoPicture;

// The wide head of a board card: the board's wide logo at 3.5 : 1, or its name on its tint.
class BoardBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal aspect = 3.5;
    static constexpr int minimumNameHeight = 64;

    // No height: as high as the width asks (3.5 : 1) when a logo is shown, else at least 64.
    BoardBanner(Favorite favorite, std::optional<boardstatus::Status> status, std::optional<int> height = {},
        QWidget* parent = nullptr);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !height_; }
    int heightForWidth(int width) const override;
    bool showsLogo() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Favorite favorite_;
    std::optional<boardstatus::Status> status_;
    std::optional<int> height_;
    LogoPicture* logo_;
};

} // namespace tavren
