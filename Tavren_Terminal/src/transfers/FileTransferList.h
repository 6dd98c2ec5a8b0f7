#pragma once

#include "transfers/FileTransfer.h"

#include <QAbstractListModel>
#include <QList>

#include <functional>

namespace tavren {

// The records of one session's transfers, in the order the transfer list shows them.  A list model that
// announces each inserted, changed and removed row, so that a view redraws only what changed.
class FileTransferList : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        TransferRole = Qt::UserRole + 1, // the whole record, as a QVariant of FileTransfer
        IdRole,
        FilenameRole,
        StateRole, // the state's raw value
    };

    explicit FileTransferList(QObject* parent = nullptr);

    const QList<FileTransfer>& records() const { return records_; }
    qsizetype indexOf(const QUuid& id) const;
    const FileTransfer* find(const QUuid& id) const;

    void append(const FileTransfer& record);
    void prepend(const FileTransfer& record);
    // Changes the record in place and announces the row; false when no record has the id (cleared meanwhile).
    bool update(const QUuid& id, const std::function<void(FileTransfer&)>& change);
    // Removes every finished record, keeping the others in their order.
    void removeFinished();
    bool hasRunning() const;
    bool hasFinished() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void insertAt(qsizetype row, const FileTransfer& record);

    QList<FileTransfer> records_;
};

} // namespace tavren

Q_DECLARE_METATYPE(tavren::FileTransfer)
