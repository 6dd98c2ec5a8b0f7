/*
 * Arranges the boards tab's widgets in one of two ways, chosen by mode_: a grid of equal columns
 * or a single centred column. Measuring and placing run through the same pass, arrange, so the
 * height given by heightForWidth matches what setGeometry uses at that width. The layout owns its
 * items, and a change of mode or order invalidates it so that Qt lays out again.
 */
#include "home/ui/BoardGridLayout.h"

#include "home/ui/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace tavren {

BoardGridLayout::BoardGridLayout(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

BoardGridLayout::~BoardGridLayout()
{
    qDeleteAll(items_);
}

void BoardGridLayout::setMode(Mode mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    invalidate();
}

// Moves each listed widget's item from items_ to the new list, so what is left in items_ at the
// end is what was not listed. Holding A, B, C and given C, A, the result is C, A, B.
void BoardGridLayout::setOrder(const QList<QWidget*>& widgets)
{
    QList<QLayoutItem*> ordered;
    ordered.reserve(items_.size());
    for (QWidget* widget : widgets) {
        const auto found = std::find_if(
            items_.begin(), items_.end(), [widget](QLayoutItem* item) { return item->widget() == widget; });
        if (found != items_.end()) {
            ordered.append(*found);
            items_.erase(found);
        } else {
            addChildWidget(widget);
            ordered.append(new QWidgetItem(widget));
        }
    }
    ordered.append(items_);
    items_ = std::move(ordered);
    invalidate();
}

int BoardGridLayout::columnsFor(int width)
{
    // The extra gap pairs every column with one: 692 gives 704 / 352 = 2 columns, 691 gives 1.
    return std::max(1, (width + gridSpacing) / (minimumColumnWidth + gridSpacing));
}

QRect BoardGridLayout::compactColumn(const QRect& area)
{
    const int width = std::min(area.width(), compactMaximumWidth);
    return { area.x() + (area.width() - width) / 2, area.y(), width, area.height() };
}

void BoardGridLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

QLayoutItem* BoardGridLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* BoardGridLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

QSize BoardGridLayout::sizeHint() const
{
    const int width = mode_ == Mode::compact ? compactMaximumWidth : minimumColumnWidth;
    return { width, heightForWidth(width) };
}

QSize BoardGridLayout::minimumSize() const
{
    return { std::min(minimumColumnWidth, 280), 0 };
}

int BoardGridLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void BoardGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int BoardGridLayout::arrange(const QRect& area, bool apply) const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        // Items of hidden widgets count as empty and must take neither a cell nor a gap.
        if (!item->isEmpty())
            shown.append(item);
    }
    if (mode_ == Mode::compact) {
        const QRect column = compactColumn(area);
        int y = column.y();
        for (QLayoutItem* item : shown) {
            const int height = layoutItemHeight(item, column.width());
            if (apply)
                item->setGeometry(QRect(column.x(), y, column.width(), height));
            y += height;
        }
        return y - area.y();
    }
    return arrangeInColumns(shown, area, columnsFor(area.width()), gridSpacing, apply);
}

} // namespace tavren
