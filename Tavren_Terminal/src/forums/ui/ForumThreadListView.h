#pragma once

#include "forums/ForumRowOffsets.h"

#include <QAbstractItemView>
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
// the widgets of one screen.  The rows' heights are kept as running sums: a scroll finds the rows it shows
// by a search, a row measured anew moves the rows below it in a few steps, and no scroll lays out the rows
// it does not show.
class ForumThreadListView : public QAbstractItemView {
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
    // Measures the rows on screen and a screen either side, then places the live widgets over those shown.
    void placeLiveWidgets();
    // The scroll position that shows the row as `hint` asks, the row measured first so that it lands there.
    int scrollValueFor(const QModelIndex& index, ScrollHint hint);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;

signals:
    void replyRequested(int row);
    void menuRequested(int row, const QPoint& globalPosition);
    void webLinkClicked(const QUrl& url);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override { }
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
        const QList<int>& roles = QList<int>()) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void reset() override;

private:
    struct LiveSet;
    // The row at the top of the screen and how far into it the screen starts; kept across height changes.
    struct Anchor {
        int row = -1;
        int offset = 0;
    };

    LiveSet* setOf(int row) const;
    LiveSet& freeSet();
    void bind(LiveSet& set, const QModelIndex& index, const QStyleOptionViewItem& option);
    void release(LiveSet& set);
    QStyleOptionViewItem optionFor(const QModelIndex& index) const;
    int hintedHeight(int row, QStyleOptionViewItem& option) const;
    // Rows reaching into [top, bottom] of the viewport's coordinates, top first.
    std::vector<int> rowsWithin(int top, int bottom) const;
    Anchor topAnchor() const;
    void restore(const Anchor& anchor);
    void setScrollValueQuietly(int value);
    void updateScrollRange();
    // Every row's height at the viewport's width, from the delegate (measured or estimated).
    void takeAllHeights();
    void rowsRemoved(int start, int end);
    // Measures the rows on screen and a screen either side; the top row stays where it is.
    void measureAround();
    void queuePlacement();

    ThreadItemModel& rows_;
    ForumMessageCardDelegate& cards_;
    std::vector<std::unique_ptr<LiveSet>> sets_;
    ForumRowOffsets offsets_;
    int heightsWidth_ = -1;
    Anchor removalAnchor_;
    bool postingAllowed_ = false;
    bool placing_ = false;
    bool placementQueued_ = false;
};

} // namespace tavren
