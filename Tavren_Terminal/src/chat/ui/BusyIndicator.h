#pragma once

#include <QTimer>
#include <QWidget>

namespace tavren {

// An indeterminate progress indicator: a ring of dots that turns while it is shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(int side = 20, QWidget* parent = nullptr);
    QSize sizeHint() const override { return { side_, side_ }; }
    // Draws the ring into `rect` of another widget's painter, at the indicator's phase.
    static void draw(QPainter& painter, const QRectF& rect, const QColor& color, int phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int phase_ = 0;
    QTimer timer_ { this }; // a child, so that whoever looks for what runs in a window finds it
};

} // namespace tavren
