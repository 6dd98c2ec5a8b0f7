#pragma once

#include "mail/ClientEmail.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace tavren {

// The inbox tab's "Recent" rows as the mail window's row view draws them: each entry's message and, with
// several boards listed, its board's name, in the order given.  A new list tells the views only what
// changed (rows that went, rows that came, rows whose message changed), so the row under the pointer keeps
// its hover buttons while the records follow a row action.
class InboxMailModel final : public QAbstractListModel {
    Q_OBJECT

public:
    struct Row {
        QString id; // the entry's identity: several boards' mail ids may meet
        ClientEmail email;
        std::optional<QString> board;
        friend bool operator==(const Row&, const Row&) = default;
    };

    explicit InboxMailModel(QObject* parent = nullptr);

    void setRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return rows_; }
    const ClientEmail& email(int row) const { return rows_[row].email; }
    const std::optional<QString>& board(int row) const { return rows_[row].board; }
    // The row of an entry's identity, or -1.
    int rowOf(const QString& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void removeMissing(const QList<Row>& rows);
    bool keepsOrderOf(const QList<Row>& rows) const;
    void insertNew(const QList<Row>& rows);
    void updateChanged(const QList<Row>& rows);

    QList<Row> rows_;
};

} // namespace tavren
