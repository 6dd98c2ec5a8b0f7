/*
 * Presents a forum's threads or its search results as flat rows: leading lines, one row per
 * message, then the trailing lines. `shape_` holds the counts and notes that views have been told
 * about, and the kind and position of a row are worked out from it. Changes of the thread list
 * arrive by signal and are passed on, shifted by the leading lines, while other changes need a
 * call to `reload`. After construction `shape_` changes only between a begin and an end call, so
 * that `rowCount` always matches what was announced.
 */
#include "forums/ForumThreadListRows.h"

#include "forums/ForumsSession.h"
#include "forums/ForumsViewModel.h"

namespace tavren {

using namespace Qt::Literals::StringLiterals;

ForumThreadListRows::ForumThreadListRows(ForumsViewModel& model, QObject* parent)
    : QAbstractListModel(parent)
    , model_(model)
    , shape_(measure())
{
    followThreadList();
}

void ForumThreadListRows::followThreadList()
{
    const ForumThreadList* threads = &model_.session().threads();
    // While a search is shown the thread rows are results, which the thread list does not change.
    auto listed = [this] { return !shape_.searching; };
    connect(threads, &QAbstractItemModel::rowsAboutToBeInserted, this,
        [this, listed](const QModelIndex&, int first, int last) {
            if (listed()) {
                // Set before the begin call and cleared after the end call, since both emit
                // signals, and a view's slots may ask `isChanging` during either.
                changing_ = true;
                // With two notes above the threads, threads 0 to 2 are announced as rows 2 to 4.
                beginInsertRows({}, threadsStart() + first, threadsStart() + last);
            }
        });
    connect(threads, &QAbstractItemModel::rowsInserted, this,
        [this, listed](const QModelIndex&, int first, int last) {
            if (!listed())
                return;
            // `last` is inclusive, hence the + 1. Up to this point `total` still gives the old
            // count, as Qt expects before the end call.
            shape_.items += last - first + 1;
            endInsertRows();
            changing_ = false;
        });
    connect(threads, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this, listed](const QModelIndex&, int first, int last) {
            if (listed()) {
                changing_ = true;
                beginRemoveRows({}, threadsStart() + first, threadsStart() + last);
            }
        });
    connect(threads, &QAbstractItemModel::rowsRemoved, this,
        [this, listed](const QModelIndex&, int first, int last) {
            if (!listed())
                return;
            shape_.items -= last - first + 1;
            endRemoveRows();
            changing_ = false;
        });
    connect(threads, &QAbstractItemModel::rowsAboutToBeMoved, this,
        [this, listed](const QModelIndex&, int first, int last, const QModelIndex&, int destination) {
            if (!listed())
                return;
            changing_ = true;
            // The destination is shifted like the source: with one note, thread 3 moving to the
            // front goes from row 4 to row 1. The counts stay as they are.
            beginMoveRows(
                {}, threadsStart() + first, threadsStart() + last, {}, threadsStart() + destination);
        });
    connect(threads, &QAbstractItemModel::rowsMoved, this, [this, listed] {
        if (!listed())
            return;
        endMoveRows();
        changing_ = false;
    });
    connect(threads, &QAbstractItemModel::dataChanged, this,
        [this, listed](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            if (listed())
                emit dataChanged(
                    index(threadsStart() + topLeft.row()), index(threadsStart() + bottomRight.row()));
        });
    // Unlike the row changes, a reset is passed on during a search too; `measure` then takes up
    // whichever mode applies.
    connect(threads, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        changing_ = true;
        beginResetModel();
    });
    connect(threads, &QAbstractItemModel::modelReset, this, [this] {
        shape_ = measure();
        endResetModel();
        changing_ = false;
    });
}

ForumThreadListRows::Shape ForumThreadListRows::measure() const
{
    Shape shape;
    const ForumsSession& session = model_.session();
    if (model_.showsSearchResults()) {
        shape.searching = true;
        shape.leading = 1;
        // The results are dereferenced unchecked, so `showsSearchResults` may be true only while
        // the session holds a result list, even an empty one.
        shape.items = int(session.searchResults()->size());
        shape.trailingLine = shape.items == 0;
        return shape;
    }
    shape.description = model_.forumDescription();
    shape.readOnly = model_.readOnlyNote();
    shape.leading = int(shape.description.has_value()) + int(shape.readOnly.has_value());
    shape.items = int(session.threads().size());
    shape.loadOlder = model_.showsLoadOlder();
    shape.trailingLine = model_.showsNoThreads();
    return shape;
}

int ForumThreadListRows::total() const
{
    return shape_.leading + shape_.items + int(shape_.loadOlder) + int(shape_.trailingLine);
}

void ForumThreadListRows::reload()
{
    Shape next = measure();
    // The thread list's own signals have already brought its row changes here, so an equal count
    // means the thread rows need nothing more. A search on either side always resets, even search
    // to search, because results are not compared one by one.
    const bool sameHead = !next.searching && !shape_.searching && next.description == shape_.description
        && next.readOnly == shape_.readOnly && next.items == shape_.items;
    if (!sameHead) {
        beginResetModel();
        shape_ = std::move(next);
        endResetModel();
        return;
    }
    reloadTail(next);
}

void ForumThreadListRows::reloadTail(const Shape& next)
{
    // The first row after the threads: with two notes and 50 threads it is row 52. It stays the
    // same through both steps below.
    const int tail = shape_.leading + shape_.items;
    const int oldRows = int(shape_.loadOlder) + int(shape_.trailingLine);
    const int newRows = int(next.loadOlder) + int(next.trailingLine);
    if (shape_.loadOlder == next.loadOlder && shape_.trailingLine == next.trailingLine)
        return;
    // The old tail goes as a whole before the new one comes, because "Load Older Threads" may give
    // way to the empty line with the row count unchanged. Both flags fall inside the removal, so
    // that `total` agrees with it.
    if (oldRows > 0) {
        beginRemoveRows({}, tail, tail + oldRows - 1);
        shape_.loadOlder = false;
        shape_.trailingLine = false;
        endRemoveRows();
    }
    if (newRows > 0) {
        beginInsertRows({}, tail, tail + newRows - 1);
        shape_.loadOlder = next.loadOlder;
        shape_.trailingLine = next.trailingLine;
        endInsertRows();
    }
}

int ForumThreadListRows::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : total();
}

// Expects a row from 0 to `total()` - 1; a larger one falls through to the last line. With one
// note, three threads and `loadOlder` set, row 4 becomes 3 after the notes and 0 after the
// threads, which is the "Load Older Threads" row.
ForumThreadListRows::Kind ForumThreadListRows::kind(int row) const
{
    if (row < shape_.leading) {
        if (shape_.searching)
            return Kind::SearchHeader;
        // Without a description the read-only note moves up to row 0, so the row number alone does
        // not decide.
        return row == 0 && shape_.description ? Kind::Note : Kind::LockedNote;
    }
    row -= shape_.leading;
    if (row < shape_.items)
        return Kind::Thread;
    row -= shape_.items;
    if (row == 0 && shape_.loadOlder)
        return Kind::LoadOlder;
    return shape_.searching ? Kind::NoMatches : Kind::NoThreads;
}

const ForumMessage* ForumThreadListRows::message(int row) const
{
    if (row < 0 || row >= total() || kind(row) != Kind::Thread)
        return nullptr;
    const qsizetype item = row - shape_.leading;
    if (shape_.searching) {
        const std::optional<QList<ForumMessage>>& results = model_.session().searchResults();
        // The session's list can be shorter than `shape_.items` until a signal or `reload` brings
        // the count up to date, so its real size is checked as well. The pointer leads into that
        // list and holds only until the list changes.
        return results && item < results->size() ? &(*results)[item] : nullptr;
    }
    const ForumThreadList& threads = model_.session().threads();
    return item < threads.size() ? &threads.at(item) : nullptr;
}

std::optional<int> ForumThreadListRows::rowOf(const QString& threadId) const
{
    if (shape_.searching)
        return std::nullopt;
    const std::optional<qsizetype> at = model_.session().threads().indexOf(threadId);
    // A thread that the list holds but `shape_` has not counted yet has no row here, so it is
    // reported as not found.
    if (!at || *at >= shape_.items)
        return std::nullopt;
    return shape_.leading + int(*at);
}

int ForumThreadListRows::loadOlderRow() const
{
    // -1 stands for no such row, and no valid row can equal it.
    return shape_.loadOlder ? shape_.leading + shape_.items : -1;
}

QVariant ForumThreadListRows::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= total())
        return {};
    const int row = index.row();
    const Kind shown = kind(row);
    if (role == KindRole)
        return int(shown);
    const ForumMessage* thread = message(row);
    if (role == IdRole)
        return thread ? QVariant(thread->id) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    switch (shown) {
    case Kind::Note:
        return *shape_.description;
    case Kind::LockedNote:
        return *shape_.readOnly;
    case Kind::Thread:
        return thread ? QVariant(thread->subject) : QVariant();
    case Kind::LoadOlder:
        return u"Load Older Threads"_s;
    case Kind::NoThreads:
        return u"No threads yet."_s;
    case Kind::SearchHeader:
        return model_.searchHeader();
    case Kind::NoMatches:
        return u"No matches."_s;
    }
    return {};
}

Qt::ItemFlags ForumThreadListRows::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only the listed threads can be the selection; results and notes are clicked, never selected.
    if (kind(index.row()) == Kind::Thread && !shape_.searching)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return Qt::ItemIsEnabled;
}

} // namespace tavren
