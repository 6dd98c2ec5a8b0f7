#pragma once

#include "mail/ui/MailMessageRow.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

#include <functional>
#include <optional>

class QAbstractItemView;
class QHBoxLayout;
class QMenu;

namespace tavren {

class MailRowButton;

// Gives the rows of a message list view what a pointer offers on them: the row's context menu on a right
// click, and while the pointer is over a row its hover buttons at the row's edges (Read or Unread at the
// leading edge, Trash, Move and More at the trailing one), and a click's `onTap` where the row has one.
// The list says which row an index is through `rowAt`; an index without a row offers nothing.  A child of
// the view, so that it never outlives it.
class MailRowControls final : public QObject {
    Q_OBJECT

public:
    using RowAt = std::function<std::optional<MailMessageRow>(const QModelIndex&)>;

    // The leading button sits over the unread dot, clear of the sender's name.
    static constexpr int leadingMargin = 2;
    static constexpr int trailingMargin = 6;
    static constexpr int buttonSpacing = 4;

    MailRowControls(QAbstractItemView& view, RowAt rowAt);

    // Shows the buttons of the row at `index` (or hides them for an invalid one), as hovering does.
    void hover(const QModelIndex& index);
    const QPersistentModelIndex& hoveredIndex() const { return hovered_; }
    QWidget* leadingButtons() const { return leading_; }
    QWidget* trailingButtons() const { return trailing_; }
    QList<MailRowButton*> buttons() const;

    // The context menu of the row at `index`, shown at `globalPos`; the menu deletes itself on close.
    QMenu* showContextMenu(const QModelIndex& index, const QPoint& globalPos);
    QMenu* lastMenu() const { return lastMenu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fill(QWidget* edge, const QList<MailRowItem>& items, const MailMessageRow& row);

    QAbstractItemView& view_;
    RowAt rowAt_;
    QPersistentModelIndex hovered_;
    QWidget* leading_;
    QWidget* trailing_;
    QPointer<QMenu> lastMenu_;
    QList<QPointer<MailRowButton>> buttons_;
};

} // namespace tavren
