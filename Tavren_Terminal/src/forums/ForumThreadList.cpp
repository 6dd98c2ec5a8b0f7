/*
 * Keeps a forum's messages as rows in `messages_`, next to `ids_`, a count of rows per id, and
 * reports each edit to attached views through the QAbstractListModel signals. Every edit has to
 * keep the two containers in step, by adjusting the count or by rebuilding it with `reindex`. Rows
 * are inserted, removed and moved between the matching begin and end calls, which lets a view
 * carry its selection and scroll position across. `changed` goes out last, when rows and counts
 * agree again.
 */
#include "forums/ForumThreadList.h"

namespace tavren {

ForumThreadList::ForumThreadList(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ForumThreadList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(messages_.size());
}

QVariant ForumThreadList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= messages_.size())
        return {};
    const ForumMessage& message = messages_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case SubjectRole:
        return message.subject;
    case IdRole:
        return message.id;
    case UnreadRole:
        return message.unread;
    default:
        return {};
    }
}

QHash<int, QByteArray> ForumThreadList::roleNames() const
{
    return { { IdRole, "id" }, { SubjectRole, "subject" }, { UnreadRole, "unread" } };
}

std::optional<qsizetype> ForumThreadList::indexOf(const QString& id) const
{
    // The hash settles a miss without a scan. A listed id costs a linear walk, which yields the
    // first row when the id is listed twice.
    if (!ids_.contains(id))
        return std::nullopt;
    for (qsizetype row = 0; row < messages_.size(); ++row)
        if (messages_[row].id == id)
            return row;
    return std::nullopt;
}

void ForumThreadList::reindex()
{
    ids_.clear();
    for (const ForumMessage& message : messages_)
        ++ids_[message.id];
}

void ForumThreadList::replaceAll(QList<ForumMessage> messages)
{
    if (messages == messages_)
        return;
    // A page loaded again is mostly the page shown: the rows both share at either end stay (changed where
    // they differ) and only the rows between are removed and inserted, so that a view keeps its place.
    const qsizetype oldSize = messages_.size();
    const qsizetype newSize = messages.size();
    qsizetype head = 0;
    // For old rows A B C D and new rows A X C D, head is 1 and tail is 2, so only row 1 is removed
    // and one row inserted there.
    while (head < oldSize && head < newSize && messages_[head].id == messages[head].id)
        ++head;
    qsizetype tail = 0;
    // The bounds leave out the head, so the two runs cannot overlap: for A A against A, head is 1
    // and tail stays 0, which removes row 1.
    while (tail < oldSize - head && tail < newSize - head
        && messages_[oldSize - 1 - tail].id == messages[newSize - 1 - tail].id)
        ++tail;
    if (head + tail == 0) {
        beginResetModel();
        messages_ = std::move(messages);
        reindex();
        endResetModel();
        emit changed();
        return;
    }
    if (oldSize - tail > head) {
        beginRemoveRows({}, int(head), int(oldSize - tail - 1));
        messages_.remove(head, oldSize - tail - head);
        endRemoveRows();
    }
    if (newSize - tail > head) {
        beginInsertRows({}, int(head), int(newSize - tail - 1));
        // Blank rows make the space and are then filled from the page, which is moved away only
        // below. From here both lists hold the same ids row for row, as `changeRows` requires.
        messages_.insert(head, newSize - tail - head, ForumMessage {});
        for (qsizetype row = head; row < newSize - tail; ++row)
            messages_[row] = messages[row];
        endInsertRows();
    }
    // Counted again before `changeRows` emits, so that a slot asking `contains` is answered for
    // the new rows.
    reindex();
    changeRows(std::move(messages));
    emit changed();
}

void ForumThreadList::changeRows(QList<ForumMessage> messages)
{
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype row = 0; row < messages_.size(); ++row) {
        if (messages_[row] == messages[row])
            continue;
        messages_[row] = std::move(messages[row]);
        // One span covers all differences: if rows 2 and 7 differ, rows 2 to 7 are reported, the
        // equal ones between them included.
        first = first < 0 ? row : first;
        last = row;
    }
    if (first >= 0)
        emit dataChanged(index(int(first)), index(int(last)));
}

qsizetype ForumThreadList::appendNew(const QList<ForumMessage>& messages)
{
    QList<ForumMessage> added;
    // `ids_` is not updated until the rows go in, so an id that comes twice in the same page has
    // to be caught here.
    QSet<QString> seen;
    for (const ForumMessage& message : messages) {
        if (ids_.contains(message.id) || seen.contains(message.id))
            continue;
        seen.insert(message.id);
        added.append(message);
    }
    if (added.isEmpty())
        return 0;
    const int first = int(messages_.size());
    beginInsertRows({}, first, first + int(added.size()) - 1);
    for (ForumMessage& message : added) {
        // Counted before the move, which leaves the id of the moved-from message unspecified.
        ++ids_[message.id];
        messages_.append(std::move(message));
    }
    endInsertRows();
    emit changed();
    return messages_.size() - first;
}

bool ForumThreadList::prepend(ForumMessage message)
{
    if (ids_.contains(message.id))
        return false;
    beginInsertRows({}, 0, 0);
    ++ids_[message.id];
    messages_.prepend(std::move(message));
    endInsertRows();
    emit changed();
    return true;
}

void ForumThreadList::moveToFront(qsizetype row, ForumMessage replacement)
{
    if (row < 0 || row >= messages_.size())
        return;
    // Qt refuses a move of a row onto its own place, so row 0 is only replaced.
    if (row > 0) {
        beginMoveRows({}, int(row), int(row), {}, 0);
        messages_.move(row, 0);
        endMoveRows();
    }
    if (messages_[0].id != replacement.id) {
        --ids_[messages_[0].id];
        // `contains` asks whether the key exists, not how high its count is, so an entry that
        // reaches zero must go.
        if (ids_[messages_[0].id] <= 0)
            ids_.remove(messages_[0].id);
        ++ids_[replacement.id];
    }
    messages_[0] = std::move(replacement);
    emit dataChanged(index(0), index(0));
    emit changed();
}

qsizetype ForumThreadList::removeId(const QString& id)
{
    if (!ids_.contains(id))
        return 0;
    qsizetype removed = 0;
    // From the end backwards, so that a removal does not shift the rows still to be visited.
    for (qsizetype row = messages_.size() - 1; row >= 0; --row) {
        if (messages_[row].id != id)
            continue;
        beginRemoveRows({}, int(row), int(row));
        messages_.removeAt(row);
        endRemoveRows();
        ++removed;
    }
    ids_.remove(id);
    emit changed();
    return removed;
}

void ForumThreadList::update(qsizetype row, const std::function<void(ForumMessage&)>& change)
{
    if (row < 0 || row >= messages_.size())
        return;
    // The callback works on a copy, which leaves the old row to compare with and to take the old
    // id from.
    ForumMessage changedMessage = messages_[row];
    change(changedMessage);
    if (changedMessage == messages_[row])
        return;
    const QString oldId = messages_[row].id;
    messages_[row] = std::move(changedMessage);
    if (messages_[row].id != oldId)
        reindex();
    emit dataChanged(index(int(row)), index(int(row)));
    emit changed();
}

void ForumThreadList::updateAll(const std::function<void(ForumMessage&)>& change)
{
    bool any = false;
    for (ForumMessage& message : messages_) {
        ForumMessage changedMessage = message;
        change(changedMessage);
        if (changedMessage == message)
            continue;
        message = std::move(changedMessage);
        any = true;
    }
    if (!any)
        return;
    reindex();
    // All rows are reported even if one differs. The range is valid because `any` implies at least
    // one row.
    emit dataChanged(index(0), index(int(messages_.size()) - 1));
    emit changed();
}

} // namespace tavren
