#include "mail/MailListModel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

namespace tavren {

namespace {

QList<qint64> idsOf(const QList<ClientEmail>& emails)
{
    QList<qint64> ids;
    ids.reserve(emails.size());
    for (const ClientEmail& email : emails)
        ids.append(email.id);
    return ids;
}

} // namespace

MailListModel::MailListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void MailListModel::setEmails(const QList<ClientEmail>& emails)
{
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
    ++sortGeneration_;
    if (emails_.size() >= backgroundSortFrom) {
        sortInBackground(change);
        return;
    }
    isSorting_ = false;
    apply(sortedEmails(emails_, sort_), change);
}

void MailListModel::sortInBackground(Change change)
{
    isSorting_ = true;
    QPointer<MailListModel> self(this);
    const quint64 generation = sortGeneration_;
    QThreadPool::globalInstance()->start(
        [self, generation, change, emails = emails_, sort = sort_, shown = shown_]() mutable {
            QList<ClientEmail> sorted = sortedEmails(emails, sort);
            // Whether the rows are replaced at once is decided here too: it takes two sets of every id.
            const bool whole = change == Change::order || shown.isEmpty() || replacesAll(shown, sorted);
            shown = {};
            emails = {};
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, change, whole, sorted = std::move(sorted)]() mutable {
                    if (!self || self->sortGeneration_ != generation) {
                        releaseEmailList(std::move(sorted));
                        return;
                    }
                    self->isSorting_ = false;
                    if (whole)
                        self->reset(std::move(sorted));
                    else
                        self->apply(std::move(sorted), change);
                },
                Qt::QueuedConnection);
        });
}

// Rows that stay keep their relative order when only removals, additions and field changes happened (a
// delete, a page more, a read mark that leaves the order alone); then the views hear exactly those.
void MailListModel::apply(QList<ClientEmail> sorted, Change change)
{
    if (change == Change::order) {
        reset(std::move(sorted));
        return;
    }
    if (replacesAll(shown_, sorted)) {
        reset(std::move(sorted));
        return;
    }
    const QList<qint64> newIds = idsOf(sorted);
    removeMissing(QSet<qint64>(newIds.begin(), newIds.end()));
    insertNew(sorted);
    for (int row = 0; row < shown_.size(); ++row) {
        if (shown_[row] == sorted[row])
            continue;
        shown_[row] = sorted[row];
        emit dataChanged(index(row), index(row));
    }
    emit shownChanged();
}

// The rows are replaced at once when ids repeat, when rows that stay changed their order, or when another
// folder shares no row with the shown one (one reset is cheaper than a removal and an insertion).
bool MailListModel::replacesAll(const QList<ClientEmail>& shown, const QList<ClientEmail>& sorted)
{
    const QList<qint64> newIds = idsOf(sorted);
    const QSet<qint64> newSet(newIds.begin(), newIds.end());
    const QList<qint64> oldIds = idsOf(shown);
    const QSet<qint64> oldSet(oldIds.begin(), oldIds.end());
    QList<qint64> keptOld;
    for (qint64 id : oldIds)
        if (newSet.contains(id))
            keptOld.append(id);
    QList<qint64> keptNew;
    for (qint64 id : newIds)
        if (oldSet.contains(id))
            keptNew.append(id);
    const bool unique = newSet.size() == newIds.size() && oldSet.size() == oldIds.size();
    return !unique || keptOld != keptNew || (keptNew.isEmpty() && !shown.isEmpty());
}

void MailListModel::reset(QList<ClientEmail> sorted)
{
    beginResetModel();
    releaseEmailList(std::exchange(shown_, std::move(sorted)));
    endResetModel();
    emit shownChanged();
}

void MailListModel::removeMissing(const QSet<qint64>& keep)
{
    int row = int(shown_.size()) - 1;
    while (row >= 0) {
        if (keep.contains(shown_[row].id)) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !keep.contains(shown_[first - 1].id))
            --first;
        beginRemoveRows({}, first, row);
        shown_.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }
}

// The rows that stay are already in `sorted`'s order, so row n of the list and of `sorted` line up once
// everything before n is in.
void MailListModel::insertNew(const QList<ClientEmail>& sorted)
{
    int row = 0;
    while (row < sorted.size()) {
        const bool atKept = row < shown_.size();
        if (atKept && shown_[row].id == sorted[row].id) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < sorted.size() && (!atKept || sorted[last + 1].id != shown_[row].id))
            ++last;
        beginInsertRows({}, row, last);
        for (int at = row; at <= last; ++at)
            shown_.insert(at, sorted[at]);
        endInsertRows();
        row = last + 1;
    }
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
