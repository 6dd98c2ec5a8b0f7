#pragma once

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QFont>
#include <QPixmap>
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
    // A new record for the same board: the tint and logo follow; the same logo is not asked for again.
    void setStatus(const std::optional<boardstatus::Status>& status);
    // Rounds the top corners, for a banner that heads a rounded card.
    void setCornerRadius(qreal radius);
    // Rounds the bottom corners as well, for a banner that stands alone.
    void setRoundsAllCorners(bool all);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct FaceKey {
        QSize size;
        qreal ratio = 0;
        bool logo = false;
        QRgb tint = 0;
        qreal radius = 0;
        bool allCorners = false;
        QFont font;
        bool operator==(const FaceKey&) const = default;
    };

    void followLogo();
    void paintFace(QPainter& painter);

    Favorite favorite_;
    std::optional<boardstatus::Status> status_;
    std::optional<int> height_;
    qreal cornerRadius_ = 0;
    bool allCorners_ = false;
    QPixmap face_;
    FaceKey faceKey_;
    LogoPicture* logo_;
};

} // namespace tavren
