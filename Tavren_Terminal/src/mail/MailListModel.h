#pragma once

#include "mail/ClientEmail.h"
#include "mail/EmailSort.h"
#include "mail/MailListEdit.h"

#include <QAbstractListModel>
#include <QList>

namespace tavren {

// The mail window's rows: the session's list in the chosen order.  It sorts once per new list or new
// order, never while drawing, and tells its views what moved: rows that left, rows that came and rows
// whose fields changed; a change of the order itself, or a list that keeps none of the shown rows or keeps
// them in another order, resets the views (MailListEdit decides).  A list of `backgroundSortFrom` entries or
// more is sorted and compared on a pool thread: the rows change when `shownChanged` says so, and a sort
// overtaken by a newer list or order is dropped.
class MailListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { idRole = Qt::UserRole + 1 };
    static constexpr qsizetype backgroundSortFrom = 5000;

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
    // Whether a sort on the pool thread has yet to come back (tests wait on it).
    bool isSorting() const { return isSorting_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The rows are the latest list in the latest order.
    void shownChanged();

private:
    enum class Change { rows, order };
    void sortAndApply(Change change);
    void sortInBackground(Change change);
    void apply(MailListEdit edit);
    void reset(QList<ClientEmail> sorted);
    void insertShown(int first, QList<ClientEmail> rows);

    QList<ClientEmail> emails_; // the board's order
    QList<ClientEmail> shown_;
    MailListEdit::Shown shownFrom_; // the list the rows were made from
    EmailSort sort_ = EmailSort::dateDesc;
    int sortCount_ = 0;
    quint64 sortGeneration_ = 0;
    bool isSorting_ = false;
};

} // namespace tavren
