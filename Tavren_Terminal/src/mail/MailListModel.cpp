/*
 * Keeps the rows of a flat list model in step with the latest list and sort order. Every change
 * goes through sortAndApply, which has an edit worked out against shownFrom_, at once or on a pool
 * thread, and apply then carries it out on shown_ with the matching model signals. shownFrom_ and
 * shown_ must change together, since the next edit's row numbers are taken from the first and
 * applied to the second.
 */
#include "mail/MailListModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

namespace tavren {

MailListModel::MailListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void MailListModel::setEmails(const QList<ClientEmail>& emails)
{
    // An equal list starts nothing, and a sort already under way for it is left to finish.
    if (emails == emails_)
        return;
    releaseEmailList(std::exchange(emails_, emails));
    sortAndApply(Change::rows);
}

void MailListModel::setSort(EmailSort sort)
{
    if (sort == sort_)
        return;
    sort_ = sort;
    sortAndApply(Change::order);
}

void MailListModel::sortAndApply(Change change)
{
    ++sortCount_;
    // Raised for short lists too, so that a pool result still on its way is recognised as
    // overtaken.
    ++sortGeneration_;
    if (emails_.size() >= backgroundSortFrom) {
        sortInBackground(change);
        return;
    }
    // An overtaken result returns without touching this flag, so it has to be cleared here.
    isSorting_ = false;
    apply(MailListEdit::between(shownFrom_, emails_, sort_, change == Change::order));
}

// The whole edit is worked out on the pool thread: the sort, which rows stay, and every field compared.
void MailListModel::sortInBackground(Change change)
{
    isSorting_ = true;
    QPointer<MailListModel> self(this);
    const quint64 generation = sortGeneration_;
    QThreadPool::globalInstance()->start(
        [self, generation, change, emails = emails_, sort = sort_, shown = shownFrom_]() mutable {
            MailListEdit edit = MailListEdit::between(shown, emails, sort, change == Change::order);
            // The worker lets go of its shared lists before the result is posted, so it no longer
            // holds them when the edit is applied.
            shown = {};
            emails = {};
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, edit = std::move(edit)]() mutable {
                    // This runs on the application object's thread, where the model may have been
                    // deleted or given newer input since the start. In either case the rows stay
                    // as they are.
                    if (!self || self->sortGeneration_ != generation) {
                        releaseEmailList(std::move(edit.sorted));
                        return;
                    }
                    self->isSorting_ = false;
                    self->apply(std::move(edit));
                },
                Qt::QueuedConnection);
        });
}

// An edit is only ever applied to the rows it was worked out from: a newer list or order drops it first.
void MailListModel::apply(MailListEdit edit)
{
    releaseEmailList(std::exchange(shownFrom_, std::move(edit.next)).emails);
    if (edit.replacesAll) {
        reset(std::move(edit.sorted));
        return;
    }
    // Removals run from the bottom up, so that earlier ones don't shift later ones: taking out
    // rows 5 to 6 leaves rows 1 to 2 where they were.
    for (const auto& [first, last] : edit.removals) {
        beginRemoveRows({}, first, last);
        shown_.remove(first, last - first + 1);
        endRemoveRows();
    }
    for (MailListEdit::Insertion& insertion : edit.insertions)
        insertShown(insertion.first, std::move(insertion.rows));
    // Changed rows are numbered by the finished list, so they can be written only after the
    // removals and insertions.
    for (MailListEdit::Change& changed : edit.changes) {
        shown_[changed.row] = std::move(changed.email);
        emit dataChanged(index(changed.row), index(changed.row));
    }
    emit shownChanged();
}

void MailListModel::reset(QList<ClientEmail> sorted)
{
    beginResetModel();
    releaseEmailList(std::exchange(shown_, std::move(sorted)));
    endResetModel();
    emit shownChanged();
}

// Room is made once for the whole run, not once for each row.
void MailListModel::insertShown(int first, QList<ClientEmail> rows)
{
    // The last row is inclusive: three rows at 4 cover 4 to 6. The run must not be empty, or the
    // last row would lie before the first.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    shown_.insert(first, rows.size(), ClientEmail());
    std::move(rows.begin(), rows.end(), shown_.begin() + first);
    endInsertRows();
}

int MailListModel::rowOf(qint64 id) const
{
    for (int row = 0; row < shown_.size(); ++row)
        if (shown_[row].id == id)
            return row;
    return -1;
}

int MailListModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent has none to count.
    return parent.isValid() ? 0 : int(shown_.size());
}

QVariant MailListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shown_.size())
        return {};
    const ClientEmail& email = shown_[index.row()];
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return email.subject;
    if (role == idRole)
        return email.id;
    return {};
}

Qt::ItemFlags MailListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

} // namespace tavren
