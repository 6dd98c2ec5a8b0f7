#pragma once

#include "mail/ClientEmail.h"
#include "mail/EmailSort.h"

#include <QAbstractListModel>
#include <QList>

namespace tavren {

// The mail window's rows: the session's list in the chosen order.  It sorts once per new list or new
// order, never while drawing, and tells its views what moved: rows that left, rows that came and rows
// whose fields changed; only a change of the order itself resets the views.
class MailListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1 };

    explicit MailListModel(QObject* parent = nullptr);

    void setEmails(const QList<ClientEmail>& emails);
    void setSort(EmailSort sort);
    EmailSort sort() const { return sort_; }
    // Qt's column sort stays reachable beside the order accessor of the same name.
    using QAbstractListModel::sort;

    const QList<ClientEmail>& shown() const { return shown_; }
    const ClientEmail& email(int row) const { return shown_[row]; }
    // The row of a message id, or -1.
    int rowOf(qint64 id) const;
    // How many times the list was sorted (the benchmark's and the tests' view of the work done).
    int sortCount() const { return sortCount_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void apply(QList<ClientEmail> sorted);
    void removeMissing(const QSet<qint64>& keep);
    void insertNew(const QList<ClientEmail>& sorted);

    QList<ClientEmail> emails_; // the board's order
    QList<ClientEmail> shown_;
    EmailSort sort_ = EmailSort::dateDesc;
    int sortCount_ = 0;
};

} // namespace tavren
