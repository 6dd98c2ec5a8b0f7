/*
 * Presents the session's open thread as a flat list of rows in reading order, each with its depth.
 * Both session signals lead to refresh, which builds the rows anew through threadItems and
 * compares them with those shown. It then announces the narrowest change it recognises: altered
 * rows, one row added, one row removed, or else a full reset. Views thus keep their place through
 * ordinary updates.
 */
#include "forums/ThreadItemModel.h"

#include "forums/ForumsSession.h"

namespace tavren {

namespace {

// Compares id and depth but not content, so an edited message still counts as the same row. The
// caller must make sure that both ranges hold count rows.
bool sameIds(const std::vector<ThreadItemModel::Row>& a, std::size_t aFrom,
    const std::vector<ThreadItemModel::Row>& b, std::size_t bFrom, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        if (a[aFrom + i].message.id != b[bFrom + i].message.id || a[aFrom + i].depth != b[bFrom + i].depth)
            return false;
    return true;
}

// Where `longer` holds one row more than `shorter` and is otherwise the same, that row; none otherwise.
std::optional<std::size_t> oneExtraRow(
    const std::vector<ThreadItemModel::Row>& shorter, const std::vector<ThreadItemModel::Row>& longer)
{
    if (longer.size() != shorter.size() + 1)
        return std::nullopt;
    std::size_t at = 0;
    // For A B C against A X B C this stops at 1, and the rest, B C, is then compared from 2 in the
    // longer list. If the extra row is the last one, nothing is left to compare.
    while (at < shorter.size() && shorter[at].message.id == longer[at].message.id
        && shorter[at].depth == longer[at].depth)
        ++at;
    if (!sameIds(shorter, at, longer, at + 1, shorter.size() - at))
        return std::nullopt;
    return at;
}

} // namespace

ThreadItemModel::ThreadItemModel(ForumsSession& session, QObject* parent)
    : QAbstractListModel(parent)
    , session_(session)
    , rows_(rowsOf(session.threadMessages()))
    , rootId_(session.openThreadRootId())
{
    connect(&session_, &ForumsSession::threadMessagesChanged, this, [this] { refresh(); });
    connect(&session_, &ForumsSession::openThreadChanged, this, [this] { refresh(); });
}

std::vector<ThreadItemModel::Row> ThreadItemModel::rowsOf(const QList<ForumMessage>& messages)
{
    std::vector<Row> rows;
    const std::vector<ThreadItem> items = threadItems(messages);
    rows.reserve(items.size());
    for (const ThreadItem& item : items)
        rows.push_back({ messages[item.position], item.depth });
    return rows;
}

void ThreadItemModel::refresh()
{
    std::vector<Row> next = rowsOf(session_.threadMessages());
    // Must be worked out before rootId_ is overwritten, or every thread would look like the one
    // already shown.
    const bool sameThread = rootId_ == session_.openThreadRootId();
    rootId_ = session_.openThreadRootId();
    if (sameThread && next.size() == rows_.size() && sameIds(rows_, 0, next, 0, next.size())) {
        for (std::size_t i = 0; i < next.size(); ++i) {
            // Rows with equal messages are skipped, so views repaint only what changed.
            if (next[i].message == rows_[i].message)
                continue;
            rows_[i] = std::move(next[i]);
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    if (sameThread) {
        if (const std::optional<std::size_t> added = oneExtraRow(rows_, next)) {
            // The position is known before the rows change, since Qt requires the replacement to
            // happen between the begin and end calls.
            beginInsertRows({}, int(*added), int(*added));
            rows_ = std::move(next);
            endInsertRows();
            return;
        }
        // The same test with the lists swapped: the old rows hold the extra one.
        if (const std::optional<std::size_t> removed = oneExtraRow(next, rows_)) {
            beginRemoveRows({}, int(*removed), int(*removed));
            rows_ = std::move(next);
            endRemoveRows();
            return;
        }
    }
    // Left for another thread, several rows at once, or a row whose place or depth changed.
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
}

int ThreadItemModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ThreadItemModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const Row& shown = rows_[std::size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return shown.message.subject;
    case messageIdRole:
        return shown.message.id;
    case depthRole:
        return shown.depth;
    default:
        return {};
    }
}

std::optional<int> ThreadItemModel::rowOf(const QString& messageId) const
{
    // With duplicate ids the first row wins.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].message.id == messageId)
            return int(i);
    return std::nullopt;
}

} // namespace tavren
