#pragma once

#include <QListView>
#include <QPersistentModelIndex>

#include <memory>
#include <vector>

class QToolButton;

namespace tavren {

class ForumBodyView;
class ForumMessageCardDelegate;
class ThreadItemModel;

// The thread's cards as a list: the delegate paints every card, and only the rows on screen carry live
// widgets over the painted card (the selectable body, the reply button and the menu button).  Those widgets
// are taken from a small pool as rows scroll into view and given back as they leave, so a long thread costs
// the widgets of one screen.
class ForumThreadListView : public QListView {
    Q_OBJECT

public:
    ForumThreadListView(ThreadItemModel& rows, ForumMessageCardDelegate& cards, QWidget* parent = nullptr);
    ~ForumThreadListView() override;

    // Whether the row is on screen with its live widgets (the delegate leaves their parts unpainted).
    bool hasLiveWidgets(const QModelIndex& index) const;
    // The live widgets of a row on screen; null when it has none.
    ForumBodyView* bodyView(int row) const;
    QToolButton* replyButton(int row) const;
    QToolButton* menuButton(int row) const;
    // The row whose card header is at this point of the viewport; -1 elsewhere.
    int headerRowAt(const QPoint& at) const;
    // Rows on screen with live widgets, and all widget sets made so far (shown or waiting in the pool).
    int liveRows() const;
    int widgetSets() const { return int(sets_.size()); }
    void setPostingAllowed(bool allowed);
    // Places the live widgets over the rows now on screen.
    void placeLiveWidgets();

signals:
    void replyRequested(int row);
    void menuRequested(int row, const QPoint& globalPosition);
    void webLinkClicked(const QUrl& url);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
        const QList<int>& roles = QList<int>()) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    struct LiveSet;
    LiveSet* setOf(int row) const;
    LiveSet& freeSet();
    void bind(LiveSet& set, const QModelIndex& index, const QStyleOptionViewItem& option);
    void release(LiveSet& set);
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    // Rows whose rects reach into [top, bottom] of the viewport's coordinates, top first.
    std::vector<QModelIndex> rowsWithin(int top, int bottom) const;
    // Measures the rows near the screen; true when one of them is laid out at another height.
    bool measureAround();
    // Lays the rows out again with the top row on screen where it was.
    void relayoutKeepingTop();

    ThreadItemModel& rows_;
    ForumMessageCardDelegate& cards_;
    std::vector<std::unique_ptr<LiveSet>> sets_;
    bool postingAllowed_ = false;
    bool relayingOut_ = false;
    bool placementQueued_ = false;
};

} // namespace tavren
