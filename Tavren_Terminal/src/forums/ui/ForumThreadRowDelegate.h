#pragma once

#include <QStyledItemDelegate>

namespace tavren {

class ForumThreadListRows;

// Paints the rows of a thread list: a thread as its subject line (the unread dot, subject and count), who
// wrote last and when with the reply count, and at most two lines of preview; the notes and lines in the
// secondary colour.  A row's height comes from its kind and whether it has a preview, never from laying
// out its text, so that listing a hundred thousand threads measures nothing.
class ForumThreadRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ForumThreadRowDelegate(const ForumThreadListRows& rows, QObject* parent = nullptr);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(
        QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static constexpr int padding = 2;
    static constexpr int spacing = 3;

private:
    void paintThread(QPainter* painter, const QStyleOptionViewItem& option, int row) const;
    void paintLine(QPainter* painter, const QStyleOptionViewItem& option, int row) const;

    const ForumThreadListRows& rows_;
};

} // namespace tavren
