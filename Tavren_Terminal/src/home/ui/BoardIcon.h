#pragma once

#include "favorites/Favorite.h"
#include "status/BoardStatus.h"

#include <QWidget>

#include <optional>

namespace tavren {

class LogoPicture;

// The square icon of a board in lists: its square logo, or the first letter of its name on its tint.
class BoardIcon : public QWidget {
    Q_OBJECT

public:
    BoardIcon(Favorite favorite, std::optional<boardstatus::Status> status, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 44, 44 }; }
    bool showsLogo() const;
    void setStatus(const std::optional<boardstatus::Status>& status);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followLogo();

    Favorite favorite_;
    std::optional<boardstatus::Status> status_;
    LogoPicture* logo_;
};

} // namespace tavren
