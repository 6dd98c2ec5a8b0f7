#pragma once

#include <QColor>
#include <QWidget>

namespace tavren {

// A count in a capsule ("99+" from 100), a small red dot, or nothing.
class TileBadge : public QWidget {
    Q_OBJECT

public:
    TileBadge(qint64 count, bool dot, QColor color, QColor textColor, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Draws the badge with its top right corner at `corner`.
    static void paint(QPainter& painter, QPointF corner, qint64 count, bool dot, const QColor& color,
        const QColor& textColor, const QFont& base);
    static QSizeF size(qint64 count, bool dot, const QFont& base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint64 count_;
    bool dot_;
    QColor color_;
    QColor textColor_;
};

} // namespace tavren
