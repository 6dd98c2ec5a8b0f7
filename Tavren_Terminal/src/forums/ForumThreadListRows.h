#pragma once

#include "forums/ForumModel.h"

#include <QAbstractListModel>

#include <optional>

namespace tavren {

class ForumsViewModel;

// The lines of a forum's thread list as one list model: the forum's description and read-only note, a row
// per thread, "Load Older Threads" and the empty line; or, while a search is shown, its header, a row per
// result or "No matches.".  A row is found by arithmetic over the session's lists, so the model keeps
// nothing per thread and a change costs the same for ten threads as for a hundred thousand.  The thread
// list's own changes (rows inserted, removed, moved or changed) come through as the same changes of the
// thread rows, so that a view keeps its layout, selection and scroll position over them.
class ForumThreadListRows : public QAbstractListModel {
    Q_OBJECT

public:
    enum class Kind { Note, LockedNote, Thread, LoadOlder, NoThreads, SearchHeader, NoMatches };
    enum Role { KindRole = Qt::UserRole + 1, IdRole };

    explicit ForumThreadListRows(ForumsViewModel& model, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Kind kind(int row) const;
    // The thread or search result shown in the row; null for every other kind.
    const ForumMessage* message(int row) const;
    // The row of the listed thread with that id, when it is listed (not in search mode).
    std::optional<int> rowOf(const QString& threadId) const;
    int loadOlderRow() const;
    // Inside a change of the thread list passed on to a view: the view's selection moves by itself then,
    // not by the user.
    bool isChanging() const { return changing_; }

    // The session's lists or the forum changed: the rows are counted again.  Only a change of mode (search
    // or list), of the notes above the threads or of the search results resets the model; the rows below
    // the threads are inserted or removed by themselves.
    void reload();

private:
    struct Shape {
        bool searching = false;
        std::optional<QString> description;
        std::optional<QString> readOnly;
        int leading = 0; // notes or the search header
        int items = 0; // threads or results
        bool loadOlder = false;
        bool trailingLine = false; // "No threads yet." or "No matches."
    };
    Shape measure() const;
    int total() const;
    int threadsStart() const { return shape_.leading; }
    void followThreadList();
    void reloadTail(const Shape& next);

    ForumsViewModel& model_;
    Shape shape_;
    bool changing_ = false;
};

} // namespace tavren
