#pragma once

#include <QStyledItemDelegate>

namespace tavren {

// Draws a sidebar row as the style does, then its count as a rounded badge at the trailing end; a count of
// 0 draws none.  The count is the row's `countRole`.
class SidebarBadgeDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int countRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tavren
