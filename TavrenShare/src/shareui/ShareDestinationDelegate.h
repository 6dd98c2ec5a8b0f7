#pragma once

#include <QStyledItemDelegate>

namespace tavren {

// Draws the share sheet's list: section headers, and rows with the room or person symbol in a 22-point
// column, the name, a room's topic on one line when it has one, and the checkmark on the chosen row.
class ShareDestinationDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int iconColumn = 22;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tavren
