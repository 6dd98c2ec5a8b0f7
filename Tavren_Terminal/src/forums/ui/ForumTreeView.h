#pragma once

#include "forums/ForumsViewModel.h"

#include <QTreeWidget>

namespace tavren {

// The conferences as sections and their forums as rows: the name with a lock or a speech bubble, and the
// unread count as a badge.  Choosing a row goes to the view-model; a selection cleared to none is ignored.
class ForumTreeView : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 180;
    static constexpr int idealColumnWidth = 220;
    static constexpr int forumIdRole = Qt::UserRole + 1;

    explicit ForumTreeView(ForumsViewModel& model, QWidget* parent = nullptr);

    // Rebuilds the rows from the session's tree and shows the view-model's selection.
    void refill();
    void showSelection();
    QTreeWidgetItem* forumItem(const QString& forumId) const;
    // The badge of a forum row; null when it has none.
    QWidget* badgeOf(const QString& forumId) const;

private:
    void chosen();

    ForumsViewModel& model_;
    bool filling_ = false;
};

} // namespace tavren
