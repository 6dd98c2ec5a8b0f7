#pragma once

#include "home/ui/FaceCache.h"

#include <QAbstractButton>
#include <QFont>

#include <functional>

namespace tavren {

// A small action tile of a board's home page: the symbol above a one-line title, on the card fill with the
// hairline.  The title shrinks to 80 % of its size before it is cut.
class HomeTile : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int padding = 12;
    static constexpr int minimumContentHeight = 52;
    static constexpr qreal radius = 16;
    static constexpr qreal smallestTitleScale = 0.8;

    HomeTile(QString title, QString systemImage, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return text(); }
    void setTitle(const QString& title);
    const QString& systemImage() const { return systemImage_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The title's font for `width`: the font itself when the title fits, else shrunk to fit but never below
    // 80 %; what still does not fit is elided by the painter.
    static QFont fittedTitleFont(const QFont& font, const QString& title, qreal width);
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintFace(QPainter& painter);
    size_t faceState() const;
    QString systemImage_;
    FaceCache face_;
};

} // namespace tavren
