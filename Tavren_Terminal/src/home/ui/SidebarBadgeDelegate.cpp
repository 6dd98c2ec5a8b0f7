/*
 * Lets the standard delegate paint the whole row, then lays a count capsule over its trailing end.
 * The model supplies only a number; its text, and whether there is one at all, come from
 * home::badgeText.
 */
#include "home/ui/SidebarBadgeDelegate.h"

#include "home/HomeFaces.h"
#include "home/ui/HomeTextStyle.h"
#include "platform/ui/NamedColor.h"

#include <QPainter>

namespace tavren {

void SidebarBadgeDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // A row without a count yields an invalid variant, which converts to 0.
    const std::optional<QString> badge = home::badgeText(index.data(countRole).toLongLong());
    if (!badge)
        return;
    QFont font = homeFont(HomeTextStyle::caption, option.font);
    font.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 2;
    // The width never drops below the height, so narrow text gets a circle at the least.
    const int width = qMax(height, metrics.horizontalAdvance(*badge) + 12);
    // The added 1 makes up for the centre rounding down: in a row from y 0 to 27 the centre is 13,
    // and a badge 16 high covers 6 to 21, with 6 pixels free on both sides.
    const QRect capsule(
        option.rect.right() - 8 - width, option.rect.center().y() - height / 2 + 1, width, height);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& colours = option.palette;
    const QColor text
        = selected ? colours.color(QPalette::HighlightedText) : namedColor(NamedColor::secondary, colours);
    QColor fill
        = selected ? colours.color(QPalette::HighlightedText) : namedColor(NamedColor::primary, colours);
    fill.setAlphaF(selected ? 0.25f : 0.1f);
    // The view's painter is shared with the rows that follow, so its state is put back afterwards.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(capsule), height / 2.0, height / 2.0);
    painter->setFont(font);
    painter->setPen(text);
    painter->drawText(capsule, Qt::AlignCenter, *badge);
    painter->restore();
}

QSize SidebarBadgeDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(qMax(size.height(), 28));
    return size;
}

} // namespace tavren
