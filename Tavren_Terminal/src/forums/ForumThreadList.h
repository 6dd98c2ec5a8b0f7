#pragma once

#include "forums/ForumModel.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace tavren {

// The selected forum's threads (root messages) in the board's order, as a list model that tells a view
// which rows changed: a page inserts its rows, a new thread one row at the front, a reply moves one row to
// the front.  An index of ids answers "is this thread listed" without a scan.
class ForumThreadList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { IdRole = Qt::UserRole + 1, SubjectRole, UnreadRole };

    explicit ForumThreadList(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    qsizetype size() const { return messages_.size(); }
    bool isEmpty() const { return messages_.isEmpty(); }
    const ForumMessage& at(qsizetype row) const { return messages_[row]; }
    const QList<ForumMessage>& toList() const { return messages_; }
    bool contains(const QString& id) const { return ids_.contains(id); }
    std::optional<qsizetype> indexOf(const QString& id) const;

    // The rows both lists share at their start and end stay; those between are replaced.
    void replaceAll(QList<ForumMessage> messages);
    // Appends those of `messages` not yet listed, in order; the number appended.
    qsizetype appendNew(const QList<ForumMessage>& messages);
    // Inserts at the front; a thread already listed is left where it is (false).
    bool prepend(ForumMessage message);
    // Replaces the row and moves it to the front.
    void moveToFront(qsizetype row, ForumMessage replacement);
    // Removes every row with that id; the number removed.
    qsizetype removeId(const QString& id);
    void update(qsizetype row, const std::function<void(ForumMessage&)>& change);
    // Applies `change` to every row, reporting the rows as one change.
    void updateAll(const std::function<void(ForumMessage&)>& change);

signals:
    // After every change, once.
    void changed();

private:
    void reindex();
    // Rows of the same ids, row for row: those that differ are taken and reported as one change.
    void changeRows(QList<ForumMessage> messages);

    QList<ForumMessage> messages_;
    QHash<QString, int> ids_; // id -> how many rows carry it (the board may list one twice)
};

} // namespace tavren
