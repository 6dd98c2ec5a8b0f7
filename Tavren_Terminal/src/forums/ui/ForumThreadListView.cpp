/*
 * Lays the thread's messages out as one column of rows of differing height, painted by the card
 * delegate, with live widgets over the rows on screen. offsets_ holds a height for each model row
 * and converts between rows and pixel positions. Heights start as the delegate's hints and are
 * replaced by measured ones near the screen. When rows or the width change, an anchor on the top
 * row is taken, offsets_ is changed and the anchor restored, so the text being read stays put.
 * placeLiveWidgets() then moves widget sets from rows that left to rows that came in.
 */
#include "forums/ui/ForumThreadListView.h"

#include "forums/ThreadItemModel.h"
#include "forums/ui/ForumBodyView.h"
#include "forums/ui/ForumMessageCardDelegate.h"
#include "platform/ui/Symbols.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The widgets over one row on screen, and what they were made to show.
struct ForumThreadListView::LiveSet {
    // Follows its row when others are inserted or removed above it; an invalid index marks the set
    // as free.
    QPersistentModelIndex index;
    QString messageId;
    // The text last bound, empty for a blocked author; bind() compares it to tell an edit from a
    // mere move.
    QString body;
    bool blocked = false;
    // False for a blocked or empty message, whose set then has the two buttons but no text widget.
    bool bodyShown = false;
    ForumBodyView* bodyView = nullptr;
    QToolButton* reply = nullptr;
    QToolButton* menu = nullptr;
};

namespace {

// Makes a hidden button of the size the delegate reserves in its header; bind() shows and places
// it. It takes no focus, so a click leaves the keyboard with the widget that had it.
QToolButton* cardButton(QWidget* parent, const QString& name, const QString& symbol, const QColor& colour)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFixedSize(ForumMessageCardDelegate::buttonWidth, ForumMessageCardDelegate::buttonHeight);
    button->setIconSize(QSize(18, 18));
    button->setIcon(symbolIcon(symbol, colour));
    button->hide();
    return button;
}

} // namespace

ForumThreadListView::ForumThreadListView(
    ThreadItemModel& rows, ForumMessageCardDelegate& cards, QWidget* parent)
    : QAbstractItemView(parent)
    , rows_(rows)
    , cards_(cards)
{
    setModel(&rows_);
    setItemDelegate(&cards_);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards mix their tints over this colour beforehand (the delegate says why).
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    // While painting, the delegate asks this to learn which parts are left to the widgets.
    cards_.liveWidgets = [this](const QModelIndex& index) { return hasLiveWidgets(index); };
    connect(
        &rows_, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& under, int start, int end) {
            // The list is flat, so only rows without a parent have an entry in offsets_.
            if (!under.isValid())
                rowsRemoved(start, end);
        });
    takeAllHeights();
}

ForumThreadListView::~ForumThreadListView()
{
    // The callback captures this view, and the delegate, held by reference, may live longer.
    cards_.liveWidgets = nullptr;
}

ForumThreadListView::LiveSet* ForumThreadListView::setOf(int row) const
{
    // A free set has no row and is passed over. The search is linear, as the sets number about as
    // many as the rows on screen.
    for (const auto& set : sets_)
        if (set->index.isValid() && set->index.row() == row)
            return set.get();
    return nullptr;
}

bool ForumThreadListView::hasLiveWidgets(const QModelIndex& index) const
{
    return index.isValid() && setOf(index.row()) != nullptr;
}

ForumBodyView* ForumThreadListView::bodyView(int row) const
{
    const LiveSet* set = setOf(row);
    return set && set->bodyShown ? set->bodyView : nullptr;
}

QToolButton* ForumThreadListView::replyButton(int row) const
{
    const LiveSet* set = setOf(row);
    return set ? set->reply : nullptr;
}

QToolButton* ForumThreadListView::menuButton(int row) const
{
    const LiveSet* set = setOf(row);
    return set ? set->menu : nullptr;
}

int ForumThreadListView::headerRowAt(const QPoint& at) const
{
    const QModelIndex index = indexAt(at);
    if (!index.isValid())
        return -1;
    // The option's rectangle is in viewport coordinates, so the header's rectangle can be compared
    // with the point directly.
    return cards_.geometry(index, optionFor(index)).header.contains(at) ? index.row() : -1;
}

int ForumThreadListView::liveRows() const
{
    return int(
        std::count_if(sets_.begin(), sets_.end(), [](const auto& set) { return set->index.isValid(); }));
}

void ForumThreadListView::setPostingAllowed(bool allowed)
{
    // Kept as well as applied, because freeSet() gives the value to sets made later.
    postingAllowed_ = allowed;
    for (const auto& set : sets_)
        set->reply->setEnabled(allowed);
}

QStyleOptionViewItem ForumThreadListView::optionFor(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return option;
}

int ForumThreadListView::hintedHeight(int row, QStyleOptionViewItem& option) const
{
    option.rect = QRect(0, 0, viewport()->width(), 0);
    // The hint needs only the width. At least one pixel per row keeps restore() from computing a
    // negative offset within a row.
    return std::max(1, cards_.sizeHint(option, rows_.index(row)).height());
}

ForumThreadListView::LiveSet& ForumThreadListView::freeSet()
{
    // A released set is used again before a new one is made, so the widgets grow only to the
    // largest number of rows bound at one time.
    for (const auto& set : sets_)
        if (!set->index.isValid())
            return *set;
    auto set = std::make_unique<LiveSet>();
    QWidget* area = viewport();
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    set->bodyView = new ForumBodyView(area);
    set->bodyView->hide();
    set->reply = cardButton(area, u"replyButton"_s, u"arrowshape.turn.up.left"_s, secondary);
    set->reply->setToolTip(u"Reply to this message"_s);
    set->reply->setAccessibleName(u"Reply"_s);
    set->reply->setEnabled(postingAllowed_);
    set->menu = cardButton(area, u"menuButton"_s, u"ellipsis"_s, secondary);
    set->menu->setAccessibleName(u"More"_s);
    // The set itself stays at this address when sets_ grows, since only the owning pointer is
    // moved. The click handlers read its index when clicked and so serve whichever row the set is
    // bound to by then.
    LiveSet* raw = set.get();
    connect(set->reply, &QToolButton::clicked, this, [this, raw] {
        if (raw->index.isValid())
            emit replyRequested(raw->index.row());
    });
    connect(set->menu, &QToolButton::clicked, this, [this, raw] {
        if (raw->index.isValid())
            emit menuRequested(raw->index.row(), raw->menu->mapToGlobal(QPoint(0, raw->menu->height())));
    });
    connect(set->bodyView, &ForumBodyView::webLinkClicked, this, &ForumThreadListView::webLinkClicked);
    sets_.push_back(std::move(set));
    return *sets_.back();
}

void ForumThreadListView::bind(LiveSet& set, const QModelIndex& index, const QStyleOptionViewItem& option)
{
    const ThreadItemModel::Row& row = rows_.row(index.row());
    const QString body = row.message.isBlocked ? QString() : row.message.body.value_or(QString());
    const ForumMessageCardDelegate::Geometry parts = cards_.geometry(index, option);
    const ForumBodyLayout* layout = cards_.bodyLayout(index, option);
    // A scroll leaves the content the same and only moves the widgets, which keeps a text
    // selection alive. A new row, message, text or blocked state fills the set again. The blocked
    // flag is compared separately because blocked and empty messages both give an empty body here.
    const bool sameContent = set.index == index && set.messageId == row.message.id && set.body == body
        && set.blocked == row.message.isBlocked;
    if (!sameContent) {
        set.index = index;
        set.messageId = row.message.id;
        set.body = body;
        set.blocked = row.message.isBlocked;
        set.bodyShown = layout && !body.isEmpty();
        if (set.bodyShown) {
            set.bodyView->showBody(
                *layout->document, layout->isArt, ForumMessageCardDelegate::textRect(parts, layout->onPanel));
            // The view gets the whole text only when the laid-out document was cut short.
            set.bodyView->setWholeText(layout->isCut ? std::optional<QString>(body) : std::nullopt);
        }
        // A selection belongs to the text it was made in.
        set.bodyView->setVisible(set.bodyShown);
        set.reply->show();
        set.menu->show();
    }
    // Runs for unchanged content too, because the row's position follows each scroll and each
    // height change above it.
    if (set.bodyShown)
        set.bodyView->setGeometry(ForumMessageCardDelegate::textRect(parts, layout->onPanel));
    set.reply->move(parts.reply.topLeft());
    set.menu->move(parts.menu.topLeft());
}

void ForumThreadListView::release(LiveSet& set)
{
    // The widgets are hidden and kept for another row. The invalid index alone makes bind() treat
    // the next row as new content.
    set.index = QPersistentModelIndex();
    set.messageId.clear();
    set.body.clear();
    set.bodyShown = false;
    set.bodyView->hide();
    set.reply->hide();
    set.menu->hide();
}

int ForumThreadListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

QRect ForumThreadListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= offsets_.count())
        return {};
    // offsets_ counts from the top of the list and the result from the top of the viewport: a row
    // at 500 with the list scrolled by 450 is drawn at y 50.
    return QRect(
        0, offsets_.top(index.row()) - verticalOffset(), viewport()->width(), offsets_.height(index.row()));
}

QModelIndex ForumThreadListView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = offsets_.rowAt(point.y() + verticalOffset());
    return row >= 0 && row < rows_.rowCount() ? rows_.index(row) : QModelIndex();
}

int ForumThreadListView::scrollValueFor(const QModelIndex& index, ScrollHint hint)
{
    QScrollBar* bar = verticalScrollBar();
    if (!index.isValid() || index.row() >= offsets_.count())
        return bar->value();
    const int row = index.row();
    // The target's height may still be an estimate, so it is measured first. If it differs, the
    // anchor is restored, which also renews the scroll range that the final clamp relies on.
    const int height = cards_.measure(index, optionFor(index));
    if (height != offsets_.height(row)) {
        const Anchor anchor = topAnchor();
        offsets_.setHeight(row, height);
        restore(anchor);
    }
    const int top = offsets_.top(row);
    const int screen = viewport()->height();
    const int now = bar->value();
    int value = now;
    switch (hint) {
    case PositionAtTop:
        value = top;
        break;
    case PositionAtBottom:
        value = top + height - screen;
        break;
    case PositionAtCenter:
        // With a row at 1000, 200 high, on a screen of 600, the value is 1000 + 100 - 300 = 800,
        // which puts the row's middle at the screen's middle.
        value = top + height / 2 - screen / 2;
        break;
    case EnsureVisible:
        // A row above the view or taller than the screen shows its top; one that runs past the
        // bottom is moved up just enough. Scrolled to 100 on a screen of 600, a row from 650 to
        // 800 gives 200. A row fully in view moves nothing.
        if (top < now || height > screen)
            value = top;
        else if (top + height > now + screen)
            value = top + height - screen;
        break;
    }
    return std::clamp(value, 0, bar->maximum());
}

void ForumThreadListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    verticalScrollBar()->setValue(scrollValueFor(index, hint));
}

QModelIndex ForumThreadListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rows_.rowCount();
    if (count == 0)
        return {};
    const QModelIndex current = currentIndex();
    // Without a current row the movement starts from the first one.
    int row = current.isValid() ? current.row() : 0;
    const int screen = viewport()->height();
    switch (action) {
    case MoveUp:
    case MovePrevious:
        --row;
        break;
    case MoveDown:
    case MoveNext:
        ++row;
        break;
    case MoveHome:
        row = 0;
        break;
    case MoveEnd:
        row = count - 1;
        break;
    case MovePageUp:
        row = std::max(0, offsets_.rowAt(std::max(0, offsets_.top(row) - screen)));
        break;
    case MovePageDown: {
        // Finds the row lying one screen below the current row's top; past the end rowAt() gives a
        // negative number and the last row is taken.
        const int below = offsets_.rowAt(offsets_.top(row) + screen);
        row = below < 0 ? count - 1 : below;
        break;
    }
    default:
        break;
    }
    return rows_.index(std::clamp(row, 0, count - 1));
}

// Takes viewport coordinates, both ends included, and returns the rows that touch them. With rows
// of 100 and a scroll of 250, the range 0 to 299 covers 250 to 549 and gives rows 2 to 5. The
// result is a copy, so callers may change heights while going through it.
std::vector<int> ForumThreadListView::rowsWithin(int top, int bottom) const
{
    std::vector<int> found;
    const int scroll = verticalOffset();
    const int from = std::max(0, top + scroll);
    const int to = bottom + scroll;
    if (to < from)
        return found;
    int row = offsets_.rowAt(from);
    if (row < 0)
        return found;
    for (int y = offsets_.top(row); row < offsets_.count() && y <= to; ++row) {
        found.push_back(row);
        y += offsets_.height(row);
    }
    return found;
}

ForumThreadListView::Anchor ForumThreadListView::topAnchor() const
{
    const int scroll = verticalOffset();
    const int row = offsets_.rowAt(scroll);
    // Remembers the top row and how far it is scrolled under the edge: a scroll of 250 with row 2
    // starting at 200 gives row 2 and offset 50.
    return row < 0 ? Anchor {} : Anchor { row, scroll - offsets_.top(row) };
}

void ForumThreadListView::restore(const Anchor& anchor)
{
    // The range comes first, since the scroll bar would cut the value to the old one. The offset
    // is held inside the row: if it shrank from 100 to 40, an offset of 50 becomes 39 and the same
    // row stays on top.
    updateScrollRange();
    if (anchor.row >= 0 && anchor.row < offsets_.count())
        setScrollValueQuietly(
            offsets_.top(anchor.row) + std::min(anchor.offset, offsets_.height(anchor.row) - 1));
}

void ForumThreadListView::setScrollValueQuietly(int value)
{
    // Inside a placement the widgets are placed once the heights settle; the scroll only repaints.
    const bool wasPlacing = placing_;
    placing_ = true;
    verticalScrollBar()->setValue(value);
    placing_ = wasPlacing;
}

void ForumThreadListView::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    const int screen = viewport()->height();
    bar->setSingleStep(20);
    bar->setPageStep(screen);
    // The last value puts the end of the list at the bottom edge: 1000 of content on a screen of
    // 600 scrolls to 400. Content shorter than the screen gives 0.
    bar->setRange(0, std::max(0, offsets_.total() - screen));
}

void ForumThreadListView::updateGeometries()
{
    updateScrollRange();
    QAbstractItemView::updateGeometries();
}

void ForumThreadListView::takeAllHeights()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<int> heights(std::size_t(rows_.rowCount()));
    for (int row = 0; row < rows_.rowCount(); ++row)
        heights[std::size_t(row)] = hintedHeight(row, option);
    offsets_.assign(std::move(heights));
    // resizeEvent() compares this with the new width, so a change of height alone keeps the
    // heights.
    heightsWidth_ = viewport()->width();
}

void ForumThreadListView::measureAround()
{
    // The rows on screen and a screen either side get their real heights before they are seen, so that
    // scrolling onto them moves nothing; a row measured anew moves only the rows below it.
    const int screen = viewport()->height();
    bool changed = false;
    // Measured heights can bring other rows into the band, so it is looked through again until
    // nothing changes, at most four times.
    for (int pass = 0; pass < 4; ++pass) {
        // Taken before any height changes, as it has to describe the positions the reader sees
        // now.
        const Anchor anchor = topAnchor();
        bool moved = false;
        for (int row : rowsWithin(-screen, 2 * screen - 1)) {
            const QModelIndex index = rows_.index(row);
            const int height = cards_.measure(index, optionFor(index));
            if (height != offsets_.height(row)) {
                offsets_.setHeight(row, height);
                moved = true;
            }
        }
        if (!moved)
            break;
        changed = true;
        restore(anchor);
    }
    if (changed)
        viewport()->update();
}

void ForumThreadListView::placeLiveWidgets()
{
    // Leaves when a placement is already running, when there is no visible area, or when offsets_
    // is out of step with the model, as it can be in the middle of a row change.
    if (placing_ || viewport()->height() <= 0 || offsets_.count() != rows_.rowCount())
        return;
    placing_ = true;
    measureAround();
    // Read after measuring, which can change which rows fit on the screen.
    const std::vector<int> onScreen = rowsWithin(0, viewport()->height() - 1);
    // Rows that left the screen give their widgets back first, so that rows coming in can take them.
    for (const auto& set : sets_) {
        const bool shown = set->index.isValid()
            && std::find(onScreen.begin(), onScreen.end(), set->index.row()) != onScreen.end();
        // The second test catches a set whose index has become invalid while its buttons are still
        // showing.
        if (!shown && (set->index.isValid() || set->reply->isVisible()))
            release(*set);
    }
    for (int row : onScreen) {
        const QModelIndex index = rows_.index(row);
        LiveSet* set = setOf(row);
        // A row keeps the set it already has, so its selection survives; other rows take a free
        // one.
        bind(set ? *set : freeSet(), index, optionFor(index));
    }
    placing_ = false;
}

void ForumThreadListView::queuePlacement()
{
    // A change of the rows is often followed at once by a scroll to one of them (the thread opening at its
    // first unread post, a reply brought to the centre): the widgets are placed where the list comes to rest,
    // on the next turn, before the frame is painted.
    if (placementQueued_)
        return;
    placementQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before placing, so a change that arises during the placement can queue
            // another. The call is dropped if the view is destroyed first.
            placementQueued_ = false;
            placeLiveWidgets();
        },
        Qt::QueuedConnection);
}

void ForumThreadListView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Paints the rows that touch the area to be redrawn, so the cost does not depend on the
    // thread's length.
    for (int row : rowsWithin(area.top(), area.bottom())) {
        const QModelIndex index = rows_.index(row);
        option.rect = visualRect(index);
        cards_.paint(&painter, option, index);
    }
}

void ForumThreadListView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    // Text wraps differently at another width, so all heights are taken again; the anchor is read
    // before, while the old offsets still match the scroll position.
    if (viewport()->width() != heightsWidth_) {
        const Anchor anchor = topAnchor();
        takeAllHeights();
        restore(anchor);
        viewport()->update();
    }
    updateScrollRange();
    placeLiveWidgets();
}

void ForumThreadListView::scrollContentsBy(int dx, int dy)
{
    // A scroll made during a placement must not start another one; a repaint is enough, as the
    // widgets are placed at its end.
    if (placing_) {
        viewport()->update();
        return;
    }
    QAbstractItemView::scrollContentsBy(dx, dy);
    // The widgets do not follow the painted rows by themselves, so each scroll moves, releases and
    // binds them.
    placeLiveWidgets();
}

void ForumThreadListView::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    if (offsets_.count() != rows_.rowCount())
        return;
    // An edit keeps the list where it is: the changed rows take their new heights below the top row.
    const Anchor anchor = topAnchor();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = std::max(0, topLeft.row()); row <= bottomRight.row() && row < offsets_.count(); ++row)
        offsets_.setHeight(row, hintedHeight(row, option));
    restore(anchor);
    queuePlacement();
    viewport()->update();
}

void ForumThreadListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    if (parent.isValid())
        return;
    // offsets_ does not have the new rows yet, so this is the top row under its old number.
    Anchor anchor = topAnchor();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    std::vector<int> heights;
    for (int row = start; row <= end; ++row)
        heights.push_back(hintedHeight(row, option));
    offsets_.insert(start, heights);
    // Rows inserted at or above the top row push its number up: row 5 becomes 8 after rows 2 to 4
    // are inserted. The reader keeps the same message on top, and the new rows lie above it.
    if (anchor.row >= start)
        anchor.row += end - start + 1;
    restore(anchor);
    queuePlacement();
    viewport()->update();
}

void ForumThreadListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (!parent.isValid()) {
        // Done while the indexes still name these rows; after the removal they are invalid and
        // could not be matched to the range.
        for (const auto& set : sets_)
            if (set->index.isValid() && set->index.row() >= start && set->index.row() <= end)
                release(*set);
        // rowsRemoved() needs the top row as it was before the removal.
        removalAnchor_ = topAnchor();
    }
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void ForumThreadListView::rowsRemoved(int start, int end)
{
    // The removed rows are not all in offsets_, so taking them out one range at a time is not
    // possible and the heights are built anew.
    if (offsets_.count() <= end) {
        takeAllHeights();
        restore({});
    } else {
        Anchor anchor = removalAnchor_;
        // With rows 2 to 4 removed, a top row 10 becomes 7 and keeps its offset. If the top row
        // itself was removed, the row that moved up into the gap goes to the top edge.
        if (anchor.row > end)
            anchor.row -= end - start + 1;
        else if (anchor.row >= start)
            anchor = { start, 0 };
        offsets_.remove(start, end);
        // The removal reached the end, so the last row left becomes the anchor. In an emptied list
        // that is row -1, for which restore() only renews the range.
        if (anchor.row >= offsets_.count())
            anchor = { offsets_.count() - 1, 0 };
        restore(anchor);
    }
    queuePlacement();
    viewport()->update();
}

void ForumThreadListView::reset()
{
    // The rows the sets were bound to are about to lose their meaning, so the widgets are hidden
    // before the new heights are taken.
    for (const auto& set : sets_)
        release(*set);
    QAbstractItemView::reset();
    takeAllHeights();
    updateScrollRange();
    // A reset keeps no anchor: the list starts at its top, and the widgets are placed on the next
    // turn.
    setScrollValueQuietly(0);
    queuePlacement();
    viewport()->update();
}

} // namespace tavren
