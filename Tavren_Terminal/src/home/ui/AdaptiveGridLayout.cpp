/*
 * Lays items out in equal columns, as many as the width allows, and gives the height that results.
 * Measuring and placing share arrange and arrangeInColumns, so heightForWidth and setGeometry
 * agree on the rows; the apply flag alone decides whether items are moved. The column count is
 * worked out from the width each time and not stored.
 */
#include "home/ui/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace tavren {

int layoutItemHeight(QLayoutItem* item, int width)
{
    if (item->hasHeightForWidth())
        return item->heightForWidth(width);
    return item->sizeHint().height();
}

int arrangeInColumns(
    const QList<QLayoutItem*>& items, const QRect& area, int columns, int spacing, bool apply)
{
    // columns must be at least 1. Width 500 with 3 columns 10 apart gives (500 - 20) / 3 = 160; a
    // remainder stays unused at the right.
    const int columnWidth = std::max(1, (area.width() - spacing * (columns - 1)) / columns);
    int y = area.y();
    for (qsizetype first = 0; first < items.size(); first += columns) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(first + columns, items.size());
        for (qsizetype i = first; i < end; ++i)
            rowHeight = std::max(rowHeight, layoutItemHeight(items[i], columnWidth));
        if (apply) {
            for (qsizetype i = first; i < end; ++i) {
                const int x = area.x() + static_cast<int>(i - first) * (columnWidth + spacing);
                items[i]->setGeometry(QRect(x, y, columnWidth, layoutItemHeight(items[i], columnWidth)));
            }
        }
        y += rowHeight + (end < items.size() ? spacing : 0);
    }
    return y - area.y();
}

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent)
    , minimumColumnWidth_(minimumColumnWidth)
    , spacing_(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // The layout owns its items; deleting them leaves their widgets to the parent widget.
    qDeleteAll(items_);
}

int AdaptiveGridLayout::columnsFor(int width) const
{
    // n columns need n widths and n - 1 gaps, so one spacing is added to both sides of the
    // division: 500 wide, at least 150 each and 10 apart gives 510 / 160 = 3.
    return std::max(1, (width + spacing_) / (minimumColumnWidth_ + spacing_));
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    // Qt walks a layout by raising the index until null comes back.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    // Ownership of the item passes to the caller.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize AdaptiveGridLayout::sizeHint() const
{
    return { minimumColumnWidth_, heightForWidth(minimumColumnWidth_) };
}

QSize AdaptiveGridLayout::minimumSize() const
{
    // A narrow window still gets one column, narrower than the minimum rather than cut off.
    return { std::min(minimumColumnWidth_, 150), 0 };
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int AdaptiveGridLayout::arrange(const QRect& area, bool apply) const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        // Items of hidden widgets count as empty and take up no cell.
        if (!item->isEmpty())
            shown.append(item);
    }
    return arrangeInColumns(shown, area, columnsFor(area.width()), spacing_, apply);
}

} // namespace tavren
