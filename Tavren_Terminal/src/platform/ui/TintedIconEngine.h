#pragma once

#include <QColor>
#include <QHash>
#include <QIconEngine>
#include <QPixmap>

#include <functional>
#include <optional>

namespace tavren {

// A one-colour icon: the shape comes from `draw` (any colour; only its coverage counts) and is filled with
// `color`, or, without one, with the application palette's text colour at the moment it is painted, so that
// the icon reads in a light and a dark palette alike and follows a palette that changes.  Disabled icons
// take the palette's disabled text colour (or `color` at two fifths).  Pictures are kept per size, mode
// and colour.
class TintedIconEngine : public QIconEngine {
public:
    using Draw = std::function<QPixmap(int pixels)>;

    TintedIconEngine(Draw draw, std::optional<QColor> color);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QIconEngine* clone() const override;
    QString key() const override;

    // The colour the icon is painted in for a mode.
    QColor colorFor(QIcon::Mode mode) const;

private:
    Draw draw_;
    std::optional<QColor> color_;
    QHash<QString, QPixmap> drawn_;
};

} // namespace tavren
