#pragma once

#include "forums/ThreadItem.h"

#include <QAbstractListModel>

namespace tavren {

class ForumsSession;

// The open thread's rows in reading order, kept in step with the session: a reply inserts one row, an edit
// changes one, a deletion removes one, and another thread resets the list.
class ThreadItemModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { messageIdRole = Qt::UserRole + 1, depthRole };

    struct Row {
        ForumMessage message;
        int depth = 0;
    };

    explicit ThreadItemModel(ForumsSession& session, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Row& row(int index) const { return rows_[std::size_t(index)]; }
    std::optional<int> rowOf(const QString& messageId) const;

private:
    void refresh();
    static std::vector<Row> rowsOf(const QList<ForumMessage>& messages);

    ForumsSession& session_;
    std::vector<Row> rows_;
    std::optional<QString> rootId_;
};

} // namespace tavren
