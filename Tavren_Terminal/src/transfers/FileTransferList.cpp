/*
 * Holds the records in one list and wraps its changes in the notifications that Qt views rely on.
 * Records are found by id with a linear search, since row numbers shift as others are inserted or
 * removed. Edits go through a callback on the stored record and are announced when the record
 * really differs afterwards.
 */
#include "transfers/FileTransferList.h"

#include <algorithm>

namespace tavren {

FileTransferList::FileTransferList(QObject* parent)
    : QAbstractListModel(parent)
{
}

qsizetype FileTransferList::indexOf(const QUuid& id) const
{
    const auto found = std::find_if(
        records_.cbegin(), records_.cend(), [&](const FileTransfer& record) { return record.id == id; });
    return found == records_.cend() ? -1 : found - records_.cbegin();
}

// The pointer leads into the list itself, so it must not be kept across a later insertion or
// removal.
const FileTransfer* FileTransferList::find(const QUuid& id) const
{
    const qsizetype row = indexOf(id);
    return row < 0 ? nullptr : &records_.at(row);
}

void FileTransferList::insertAt(qsizetype row, const FileTransfer& record)
{
    // Views must hear of the insertion before the list grows and again after it, so the three
    // calls keep this order.
    beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
    records_.insert(row, record);
    endInsertRows();
}

void FileTransferList::append(const FileTransfer& record)
{
    insertAt(records_.size(), record);
}

void FileTransferList::prepend(const FileTransfer& record)
{
    insertAt(0, record);
}

bool FileTransferList::update(const QUuid& id, const std::function<void(FileTransfer&)>& change)
{
    const qsizetype row = indexOf(id);
    if (row < 0)
        return false;
    FileTransfer& record = records_[row];
    // The copy is what tells a real change from an idle one. The callback works on a reference
    // into the list, so it must not add or remove records.
    const FileTransfer before = record;
    change(record);
    if (!(record == before)) {
        const QModelIndex changed = index(static_cast<int>(row));
        emit dataChanged(changed, changed);
    }
    return true;
}

void FileTransferList::removeFinished()
{
    // From the end, so that each removal leaves the rows still to be looked at where they are.
    for (qsizetype row = records_.size() - 1; row >= 0; --row) {
        if (!records_.at(row).isFinished())
            continue;
        // Widens the removal to the whole run of finished rows, so that the run is announced once.
        // With finished, running, finished, finished, row 3 widens to rows 2 to 3; the loop then
        // skips row 1 and removes row 0.
        qsizetype first = row;
        while (first > 0 && records_.at(first - 1).isFinished())
            --first;
        beginRemoveRows({}, static_cast<int>(first), static_cast<int>(row));
        records_.remove(first, row - first + 1);
        endRemoveRows();
        row = first;
    }
}

bool FileTransferList::hasRunning() const
{
    return std::any_of(
        records_.cbegin(), records_.cend(), [](const FileTransfer& r) { return r.isRunning(); });
}

bool FileTransferList::hasFinished() const
{
    return std::any_of(
        records_.cbegin(), records_.cend(), [](const FileTransfer& r) { return r.isFinished(); });
}

int FileTransferList::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, being one of its rows, has no children.
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QVariant FileTransferList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const FileTransfer& record = records_.at(index.row());
    switch (role) {
    case TransferRole:
        return QVariant::fromValue(record);
    case IdRole:
        return record.id;
    case Qt::DisplayRole:
    case FilenameRole:
        return record.filename;
    case StateRole:
        return FileTransfer::rawValue(record.state);
    default:
        return {};
    }
}

QHash<int, QByteArray> FileTransferList::roleNames() const
{
    return { { TransferRole, "transfer" }, { IdRole, "id" }, { FilenameRole, "filename" },
        { StateRole, "state" } };
}

} // namespace tavren
