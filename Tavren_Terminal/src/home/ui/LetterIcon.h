#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace tavren {

// A 44 × 44 rounded square in a tint with the first letter of a name on it.
class LetterIcon : public QWidget {
    Q_OBJECT

public:
    static constexpr int side = 44;

    LetterIcon(QString name, QColor tint, QColor foreground, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { side, side }; }
    static void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint,
        const QColor& foreground, const QFont& base);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    QColor tint_;
    QColor foreground_;
};

} // namespace tavren
