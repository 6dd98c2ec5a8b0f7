/*
 * In compact mode, paints one rounded card behind the visible slots and lines between them; in
 * other modes it paints nothing. Both shapes are worked out from the grid's items at each paint,
 * so they follow whatever the layout last placed.
 */
#include "home/ui/BoardListCanvas.h"

#include "home/ui/HomePalette.h"

#include <QPainter>
#include <QPainterPath>

namespace tavren {

BoardListCanvas::BoardListCanvas(QWidget* parent)
    : QWidget(parent)
    , grid_(new BoardGridLayout(this))
{
    setObjectName(QStringLiteral("boardList"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRectF BoardListCanvas::groupRect() const
{
    // Starts null, which united() ignores, so the origin is not pulled into the union.
    QRectF group;
    for (int i = 0; i < grid_->count(); ++i) {
        if (QWidget* widget = grid_->itemAt(i)->widget(); widget && !widget->isHidden())
            group = group.united(QRectF(widget->geometry()));
    }
    return group;
}

QList<QLineF> BoardListCanvas::dividers() const
{
    QList<QLineF> lines;
    if (grid_->mode() != BoardGridLayout::Mode::compact)
        return lines;
    QList<QRect> rows;
    for (int i = 0; i < grid_->count(); ++i) {
        if (QWidget* widget = grid_->itemAt(i)->widget(); widget && !widget->isHidden())
            rows.append(widget->geometry());
    }
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        // QRect::bottom() is the last pixel row inside: a slot at y 0, 60 high, gives 59 and a
        // line at 59.5, the middle of that pixel row. right() needs its + 1 for the same reason.
        const qreal y = rows[i].bottom() + 0.5;
        lines.append(QLineF(rows[i].left() + dividerInset, y, rows[i].right() + 1, y));
    }
    return lines;
}

void BoardListCanvas::paintEvent(QPaintEvent*)
{
    if (grid_->mode() != BoardGridLayout::Mode::compact || grid_->count() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel inwards keeps the 1-pixel outline, which is centred on its path, inside the
    // group.
    shape.addRoundedRect(groupRect().adjusted(0.5, 0.5, -0.5, -0.5), groupRadius, groupRadius);
    painter.fillPath(shape, HomePalette::card(palette()));
    painter.setPen(QPen(HomePalette::tileEdge(palette()), 1));
    painter.drawPath(shape);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(HomePalette::tileEdge(palette()), 1));
    for (const QLineF& line : dividers())
        painter.drawLine(line);
}

} // namespace tavren
