#pragma once

#include <QAbstractButton>

#include <functional>

namespace tavren {

// One square command of a board card: a symbol above a one-line title, with a count badge at the corner.
class ActionTile : public QAbstractButton {
    Q_OBJECT

public:
    ActionTile(QString title, QString systemImage, bool prominent, qint64 count, bool dot,
        std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override { return { 84, 64 }; }
    void setBadge(qint64 count, bool dot);
    qint64 count() const { return count_; }
    bool dot() const { return dot_; }
    QSize minimumSizeHint() const override { return { 60, 60 }; }

    // Shared with the games tile: the face of a tile.
    struct Face {
        QColor fill;
        QColor edge;
        qreal edgeWidth = 1;
        QColor symbol;
        QColor text;
    };
    static void paintTile(QPainter& painter, const QRectF& rect, const Face& face, const QString& systemImage,
        const QString& title, const QFont& base, qreal devicePixelRatio);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Face face() const;

    QString title_;
    QString systemImage_;
    bool prominent_;
    qint64 count_;
    bool dot_;
};

} // namespace tavren
