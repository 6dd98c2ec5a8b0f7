/*
 * Keeps the messages in a deque, together with an index from board number to the places of the
 * messages carrying it, where a place is the row plus `front_`. Work at either end adjusts the
 * index entry by entry and leaves the other places alone; removals picked by a predicate and whole
 * replacements rebuild it through reindex(). Insertions and removals are bracketed by the model's
 * begin and end calls, so an attached view follows row by row, and changed() goes out as the last
 * signal of a mutation. Lookups turn a stored place back into a row by subtracting `front_`.
 */
#include "chat/ChatMessageList.h"

#include <algorithm>

namespace tavren {

ChatMessageList::ChatMessageList(QObject* parent)
    : QAbstractListModel(parent)
{
}

int ChatMessageList::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is itself a row, and rows have no children.
    return parent.isValid() ? 0 : int(messages_.size());
}

QVariant ChatMessageList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || std::size_t(index.row()) >= messages_.size())
        return {};
    const ClientChatMessage& message = messages_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case BodyRole:
        return message.body;
    case IdRole:
        return message.id;
    case TypeRole:
        return message.type;
    case UsernameRole:
        return message.username;
    case TimestampRole:
        return message.timestamp;
    case MessageIdRole:
        // A message without a board number gives an invalid QVariant, which a reader can tell
        // apart from a number 0.
        return message.dbMessageId ? QVariant(*message.dbMessageId) : QVariant();
    case EditedRole:
        return message.edited;
    default:
        return {};
    }
}

QHash<int, QByteArray> ChatMessageList::roleNames() const
{
    return { { IdRole, "id" }, { TypeRole, "type" }, { UsernameRole, "username" }, { BodyRole, "body" },
        { TimestampRole, "timestamp" }, { MessageIdRole, "dbMessageId" }, { EditedRole, "edited" } };
}

QList<ClientChatMessage> ChatMessageList::toList() const
{
    return QList<ClientChatMessage>(messages_.begin(), messages_.end());
}

// Must see the message before it is moved into the deque. Several messages may carry the same
// number, so each number holds an ordered set of places, and `numberedCount_` counts messages, not
// distinct numbers: two messages with number 7 count as 2.
void ChatMessageList::indexAdd(const ClientChatMessage& message, qint64 place)
{
    if (!message.dbMessageId)
        return;
    numbers_[*message.dbMessageId].insert(place);
    ++numberedCount_;
}

// Needs the number and place the message was added with, so call it before either changes. An
// emptied set is erased with its number: containsNumber() looks only for the key, and the index
// lookups dereference the set's first or last place without testing for an empty one.
void ChatMessageList::indexRemove(const ClientChatMessage& message, qint64 place)
{
    if (!message.dbMessageId)
        return;
    auto found = numbers_.find(*message.dbMessageId);
    if (found != numbers_.end()) {
        found->second.erase(place);
        if (found->second.empty())
            numbers_.erase(found);
    }
    --numberedCount_;
}

// Starts the places afresh with `front_` at 0, so that place and row are equal until the next
// change at the front.
void ChatMessageList::reindex()
{
    numbers_.clear();
    numberedCount_ = 0;
    front_ = 0;
    for (std::size_t i = 0; i < messages_.size(); ++i)
        indexAdd(messages_[i], qint64(i));
}

std::optional<qsizetype> ChatMessageList::lastIndexOfNumber(qint64 number) const
{
    auto found = numbers_.find(number);
    if (found == numbers_.end())
        return std::nullopt;
    // The set is ordered, so its largest place is the lowest row on view. With `front_` at -3,
    // place -1 is row 2.
    return qsizetype(*found->second.rbegin() - front_);
}

std::optional<qsizetype> ChatMessageList::firstIndexOfNumber(qint64 number) const
{
    auto found = numbers_.find(number);
    if (found == numbers_.end())
        return std::nullopt;
    return qsizetype(*found->second.begin() - front_);
}

std::optional<qsizetype> ChatMessageList::firstNumberedIndex() const
{
    // The count spares a full scan when no message has a number; otherwise the scan stops at the
    // first one that does.
    if (numberedCount_ == 0)
        return std::nullopt;
    for (std::size_t i = 0; i < messages_.size(); ++i)
        if (messages_[i].dbMessageId)
            return qsizetype(i);
    return std::nullopt;
}

std::optional<qsizetype> ChatMessageList::lastIndexWhereBodyContains(const QString& text) const
{
    // The test reads `i` before lowering it, so the body sees size - 1 down to 0 and the unsigned
    // counter ends the loop without wrapping into a row. The match is case-sensitive.
    for (std::size_t i = messages_.size(); i-- > 0;)
        if (messages_[i].body.contains(text))
            return qsizetype(i);
    return std::nullopt;
}

void ChatMessageList::append(ClientChatMessage message)
{
    const int row = int(messages_.size());
    beginInsertRows({}, row, row);
    indexAdd(message, placeOf(row));
    messages_.push_back(std::move(message));
    endInsertRows();
    emit changed();
}

void ChatMessageList::append(QList<ClientChatMessage> messages)
{
    // An empty batch would give a last row before the first, which beginInsertRows doesn't accept.
    if (messages.isEmpty())
        return;
    const int row = int(messages_.size());
    beginInsertRows({}, row, row + int(messages.size()) - 1);
    for (ClientChatMessage& message : messages) {
        // The size grows with each push, so the batch gets consecutive places following the old
        // last row.
        indexAdd(message, placeOf(qsizetype(messages_.size())));
        messages_.push_back(std::move(message));
    }
    endInsertRows();
    emit changed();
}

void ChatMessageList::prepend(QList<ClientChatMessage> messages)
{
    if (messages.isEmpty())
        return;
    beginInsertRows({}, 0, int(messages.size()) - 1);
    // Walks the batch backwards because each message goes in at the very front, which leaves the
    // batch in its given order. Starting with `front_` at 0, three messages take places -1, -2 and
    // -3; the batch's first ends at -3, which is row 0, and the older rows keep their places.
    for (auto each = messages.rbegin(); each != messages.rend(); ++each) {
        --front_;
        indexAdd(*each, front_);
        messages_.push_front(std::move(*each));
    }
    endInsertRows();
    emit changed();
}

void ChatMessageList::removeFirst(qsizetype count)
{
    const qsizetype removed = std::min(count, qsizetype(messages_.size()));
    if (removed <= 0)
        return;
    beginRemoveRows({}, 0, int(removed) - 1);
    for (qsizetype i = 0; i < removed; ++i) {
        indexRemove(messages_.front(), front_);
        messages_.pop_front();
        // Raising `front_` with each drop keeps the remaining places valid: after two drops from
        // 0, the message at place 5 is found at row 3.
        ++front_;
    }
    endRemoveRows();
    emit changed();
}

qsizetype ChatMessageList::truncate(qsizetype count)
{
    // A negative count is taken as 0 and empties the list. With five messages and a count of 3 the
    // excess is 2, and rows 3 to 4 go.
    const qsizetype excess = qsizetype(messages_.size()) - std::max<qsizetype>(count, 0);
    if (excess <= 0)
        return 0;
    beginRemoveRows({}, int(messages_.size() - std::size_t(excess)), int(messages_.size()) - 1);
    for (qsizetype i = 0; i < excess; ++i) {
        indexRemove(messages_.back(), placeOf(qsizetype(messages_.size()) - 1));
        messages_.pop_back();
    }
    endRemoveRows();
    emit changed();
    return excess;
}

// The message just above a removed run is tested twice, once to end the run and again by the outer
// loop, so `pick` must answer the same for the same message. If it picks rows 1, 2 and 4 of six,
// row 4 is reported first, then rows 1 to 2, and the result is 3.
qsizetype ChatMessageList::removeIf(const std::function<bool(const ClientChatMessage&)>& pick)
{
    qsizetype removed = 0;
    // From the end, so that the rows of runs not yet removed keep their numbers.
    std::size_t end = messages_.size();
    while (end > 0) {
        if (!pick(messages_[end - 1])) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && pick(messages_[begin - 1]))
            --begin;
        beginRemoveRows({}, int(begin), int(end) - 1);
        messages_.erase(messages_.begin() + std::ptrdiff_t(begin), messages_.begin() + std::ptrdiff_t(end));
        endRemoveRows();
        removed += qsizetype(end - begin);
        end = begin;
    }
    if (removed > 0) {
        reindex();
        emit changed();
    }
    return removed;
}

void ChatMessageList::update(qsizetype row, const std::function<void(ClientChatMessage&)>& change)
{
    if (row < 0 || std::size_t(row) >= messages_.size())
        return;
    ClientChatMessage& message = messages_[std::size_t(row)];
    // The old number has to leave the index before `change` can overwrite it. `change` works on a
    // reference into the deque and must not add or remove messages itself.
    indexRemove(message, placeOf(row));
    change(message);
    indexAdd(message, placeOf(row));
    const QModelIndex at = index(int(row));
    emit dataChanged(at, at);
    emit changed();
}

// Link previews are compared by id and order only. replaceAll() copies the new content in either
// way, but a difference not tested here sends no dataChanged, so a newly drawn field has to be
// added.
bool ChatMessageList::looksTheSame(const ClientChatMessage& a, const ClientChatMessage& b)
{
    if (a.body != b.body || a.edited != b.edited || a.reactions != b.reactions || a.username != b.username
        || a.type != b.type || a.dbMessageId != b.dbMessageId || a.attachmentURL != b.attachmentURL
        || a.attachmentSize != b.attachmentSize || a.timestamp != b.timestamp
        || a.linkPreviews.size() != b.linkPreviews.size())
        return false;
    for (qsizetype i = 0; i < a.linkPreviews.size(); ++i)
        if (a.linkPreviews[i].id != b.linkPreviews[i].id)
            return false;
    return true;
}

void ChatMessageList::replaceAll(QList<ClientChatMessage> messages)
{
    const std::size_t oldSize = messages_.size();
    const std::size_t newSize = std::size_t(messages.size());
    std::size_t prefix = 0;
    while (prefix < oldSize && prefix < newSize && messages_[prefix].id == messages[qsizetype(prefix)].id)
        ++prefix;
    std::size_t suffix = 0;
    // The suffix may use only rows the prefix left over; counting a row at both ends would make
    // the unsigned middle sizes below wrap around.
    while (suffix < oldSize - prefix && suffix < newSize - prefix
        && messages_[oldSize - 1 - suffix].id == messages[qsizetype(newSize - 1 - suffix)].id)
        ++suffix;

    // The kept rows at both ends take the new content (a merge may change a body); those whose shown
    // content changed are reported, in runs.
    std::vector<std::size_t> changedOldRows;
    auto refresh = [&](std::size_t oldRow, std::size_t newRow) {
        ClientChatMessage& shown = messages_[oldRow];
        ClientChatMessage& fresh = messages[qsizetype(newRow)];
        // Compare first: the move below empties `fresh`. The row is noted by its old number, since
        // the middle hasn't been replaced yet.
        if (!looksTheSame(shown, fresh))
            changedOldRows.push_back(oldRow);
        shown = std::move(fresh);
    };
    for (std::size_t i = 0; i < prefix; ++i)
        refresh(i, i);
    for (std::size_t i = 0; i < suffix; ++i)
        refresh(oldSize - 1 - i, newSize - 1 - i);

    // Old ids A B C D against new A X D give a prefix of 1, a suffix of 1, two rows to remove and
    // one to insert. D then moves from row 3 to row 2, a shift of -1.
    const std::size_t oldMiddle = oldSize - prefix - suffix;
    const std::size_t newMiddle = newSize - prefix - suffix;
    if (oldMiddle > 0) {
        beginRemoveRows({}, int(prefix), int(prefix + oldMiddle) - 1);
        messages_.erase(messages_.begin() + std::ptrdiff_t(prefix),
            messages_.begin() + std::ptrdiff_t(prefix + oldMiddle));
        endRemoveRows();
    }
    if (newMiddle > 0) {
        beginInsertRows({}, int(prefix), int(prefix + newMiddle) - 1);
        auto at = messages_.begin() + std::ptrdiff_t(prefix);
        messages_.insert(at, std::make_move_iterator(messages.begin() + qsizetype(prefix)),
            std::make_move_iterator(messages.begin() + qsizetype(prefix + newMiddle)));
        endInsertRows();
    }
    // Needed even when both middles are empty, because a kept row may have taken on a different
    // number.
    reindex();
    // Rows of the suffix moved by the difference of the middles.
    const std::ptrdiff_t shift = std::ptrdiff_t(newMiddle) - std::ptrdiff_t(oldMiddle);
    std::vector<int> rows;
    rows.reserve(changedOldRows.size());
    for (std::size_t oldRow : changedOldRows)
        rows.push_back(int(oldRow < prefix ? std::ptrdiff_t(oldRow) : std::ptrdiff_t(oldRow) + shift));
    // Suffix rows were noted from the end upwards, and the run search needs ascending order. Rows
    // 2, 3 and 7 become two notices, 2 to 3 and 7 alone.
    std::sort(rows.begin(), rows.end());
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        emit dataChanged(index(rows[i]), index(rows[j]));
        i = j + 1;
    }
    emit changed();
}

} // namespace tavren
