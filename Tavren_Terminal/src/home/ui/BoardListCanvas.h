#pragma once

#include "home/ui/BoardGridLayout.h"

#include <QWidget>

namespace tavren {

// The surface the boards tab lays its slots on.  In the compact layout it draws the group behind the rows
// (rounded, outlined) and the dividers between them, inset past the icon, none after the last row.
class BoardListCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal groupRadius = 18;
    static constexpr int dividerInset = 70;

    explicit BoardListCanvas(QWidget* parent = nullptr);

    BoardGridLayout& grid() const { return *grid_; }
    // The dividers' lines in this widget's coordinates (compact only).
    QList<QLineF> dividers() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF groupRect() const;

    BoardGridLayout* grid_;
};

} // namespace tavren
