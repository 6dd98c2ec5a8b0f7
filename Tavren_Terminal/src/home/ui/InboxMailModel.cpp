/*
 * Brings the stored rows in line with a new list through narrow change signals, so that views can
 * keep their state. setRows first drops the rows whose ids are gone, then either resets, if the
 * remaining ones changed order, or inserts the new rows and refreshes changed contents. The order
 * matters: insertNew relies on the removal and the order check before it.
 */
#include "home/ui/InboxMailModel.h"

#include "mail/ui/EmailRowView.h"

#include <QSet>

namespace tavren {

InboxMailModel::InboxMailModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int InboxMailModel::rowOf(const QString& id) const
{
    for (qsizetype row = 0; row < rows_.size(); ++row) {
        if (rows_[row].id == id)
            return int(row);
    }
    return -1;
}

void InboxMailModel::setRows(const QList<Row>& rows)
{
    removeMissing(rows);
    if (!keepsOrderOf(rows)) {
        // A changed date moved a kept row: the list is laid out afresh.
        beginResetModel();
        rows_ = rows;
        endResetModel();
        return;
    }
    insertNew(rows);
    updateChanged(rows);
}

void InboxMailModel::removeMissing(const QList<Row>& rows)
{
    QSet<QString> keep;
    for (const Row& row : rows)
        keep.insert(row.id);
    // Runs from the end, so a removal does not shift the indexes still to be visited.
    for (qsizetype index = rows_.size() - 1; index >= 0; --index) {
        if (keep.contains(rows_[index].id))
            continue;
        beginRemoveRows({}, int(index), int(index));
        rows_.removeAt(index);
        endRemoveRows();
    }
}

// Whether the rows left are in the new list's order, so that the new ones can go in between.
bool InboxMailModel::keepsOrderOf(const QList<Row>& rows) const
{
    // Steps on at each match. Stored A, C against new A, B, C ends at 2 and passes; against C, A
    // it matches A alone, ends at 1 and fails.
    qsizetype next = 0;
    for (const Row& row : rows) {
        if (next < rows_.size() && rows_[next].id == row.id)
            ++next;
    }
    return next == rows_.size();
}

void InboxMailModel::insertNew(const QList<Row>& rows)
{
    // The stored ids appear in the new list in the same order, so a mismatch marks a new row, and
    // inserting it pushes the kept one along: A, C gets B at index 1. Afterwards both lists agree
    // on ids at each index, which updateChanged needs.
    for (qsizetype index = 0; index < rows.size(); ++index) {
        if (index < rows_.size() && rows_[index].id == rows[index].id)
            continue;
        beginInsertRows({}, int(index), int(index));
        rows_.insert(index, rows[index]);
        endInsertRows();
    }
}

void InboxMailModel::updateChanged(const QList<Row>& rows)
{
    for (qsizetype index = 0; index < rows.size() && index < rows_.size(); ++index) {
        // Compares whole rows, so a changed board name counts as well as a changed message.
        if (rows_[index] == rows[index])
            continue;
        rows_[index] = rows[index];
        const QModelIndex changed = this->index(int(index));
        emit dataChanged(changed, changed);
    }
}

int InboxMailModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant InboxMailModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case EmailRowView::emailRole:
        return QVariant::fromValue(row.email);
    case EmailRowView::boardRole:
        return row.board ? QVariant(*row.board) : QVariant();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.email.subject;
    default:
        return {};
    }
}

Qt::ItemFlags InboxMailModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace tavren
