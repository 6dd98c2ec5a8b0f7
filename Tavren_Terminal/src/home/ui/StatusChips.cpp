/*
 * Paints a list of short texts as rounded chips from left to right on one line. setChips replaces
 * the list and triggers both a new layout and a repaint. Measuring and painting go through the
 * same chipSize, so the hinted width matches the positions used when drawing.
 */
#include "home/ui/StatusChips.h"

#include "home/HomeFaces.h"
#include "home/ui/HomePalette.h"
#include "home/ui/HomeTextStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavren {

namespace {

constexpr qreal horizontalPadding = 7;
constexpr qreal verticalPadding = 2;

} // namespace

StatusChips::StatusChips(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatusChips::setChips(QList<home::StatusChip> chips)
{
    // An equal list returns early, which spares the layout and repaint on repeated updates.
    if (chips == chips_)
        return;
    chips_ = std::move(chips);
    QStringList texts;
    for (const home::StatusChip& chip : chips_)
        texts.append(chip.text);
    setAccessibleName(texts.join(home::separator));
    updateGeometry();
    update();
}

QFont StatusChips::chipFont() const
{
    return homeFont(HomeTextStyle::caption, font());
}

QSizeF StatusChips::chipSize(const home::StatusChip& chip) const
{
    const QFontMetricsF metrics(chipFont());
    return { metrics.horizontalAdvance(chip.text) + 2 * horizontalPadding,
        metrics.height() + 2 * verticalPadding };
}

QSize StatusChips::sizeHint() const
{
    qreal width = 0;
    qreal height = 0;
    for (const home::StatusChip& chip : chips_) {
        const QSizeF size = chipSize(chip);
        // A width above 0 means a chip came before, as the padding alone makes each one at least
        // 14 wide. Texts 20 and 30 wide give 34 + 6 + 44 = 84; an empty list gives 0 by 0.
        width += size.width() + (width > 0 ? spacing : 0);
        height = std::max(height, size.height());
    }
    return { static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)) };
}

void StatusChips::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(chipFont());
    const QColor accent = HomePalette::accent(palette());
    QColor plainBack = accent;
    plainBack.setAlphaF(0.15f);
    qreal x = 0;
    for (const home::StatusChip& chip : chips_) {
        const QSizeF size = chipSize(chip);
        // Chips keep their natural size and are centred vertically when the widget is taller.
        const QRectF box(QPointF(x, (height() - size.height()) / 2), size);
        QPainterPath shape;
        shape.addRoundedRect(box, radius, radius);
        painter.fillPath(shape, chip.gold ? home::goldDeep : plainBack);
        painter.setPen(chip.gold ? home::goldLight : accent);
        painter.drawText(box, Qt::AlignCenter, chip.text);
        x += size.width() + spacing;
    }
}

} // namespace tavren
