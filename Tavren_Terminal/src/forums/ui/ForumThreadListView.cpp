#include "forums/ui/ForumThreadListView.h"

#include "forums/ThreadItemModel.h"
#include "forums/ui/ForumBodyView.h"
#include "forums/ui/ForumMessageCardDelegate.h"
#include "platform/ui/Symbols.h"

#include <QScrollBar>
#include <QToolButton>

namespace tavren {

using namespace Qt::Literals::StringLiterals;

// The widgets over one row on screen, and what they were made to show.
struct ForumThreadListView::LiveSet {
    QPersistentModelIndex index;
    QString messageId;
    QString body;
    bool blocked = false;
    bool bodyShown = false;
    ForumBodyView* bodyView = nullptr;
    QToolButton* reply = nullptr;
    QToolButton* menu = nullptr;
};

namespace {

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
    : QListView(parent)
    , rows_(rows)
    , cards_(cards)
{
    setModel(&rows_);
    setItemDelegate(&cards_);
    cards_.liveWidgets = [this](const QModelIndex& index) { return hasLiveWidgets(index); };
}

ForumThreadListView::~ForumThreadListView()
{
    cards_.liveWidgets = nullptr;
}

ForumThreadListView::LiveSet* ForumThreadListView::setOf(int row) const
{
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
    return cards_.geometry(index, optionFor(index)).header.contains(at) ? index.row() : -1;
}

int ForumThreadListView::liveRows() const
{
    return int(
        std::count_if(sets_.begin(), sets_.end(), [](const auto& set) { return set->index.isValid(); }));
}

void ForumThreadListView::setPostingAllowed(bool allowed)
{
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

ForumThreadListView::LiveSet& ForumThreadListView::freeSet()
{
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
    set->reply->setEnabled(postingAllowed_);
    set->menu = cardButton(area, u"menuButton"_s, u"ellipsis"_s, secondary);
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
    const bool sameContent = set.index == index && set.messageId == row.message.id && set.body == body
        && set.blocked == row.message.isBlocked;
    if (!sameContent) {
        set.index = index;
        set.messageId = row.message.id;
        set.body = body;
        set.blocked = row.message.isBlocked;
        set.bodyShown = layout && !body.isEmpty();
        if (set.bodyShown)
            set.bodyView->showBody(*layout->document, layout->isArt);
        // A selection belongs to the text it was made in.
        set.bodyView->setVisible(set.bodyShown);
        set.reply->show();
        set.menu->show();
    }
    if (set.bodyShown)
        set.bodyView->setGeometry(ForumMessageCardDelegate::textRect(parts, layout->hadANSI));
    set.reply->move(parts.reply.topLeft());
    set.menu->move(parts.menu.topLeft());
}

void ForumThreadListView::release(LiveSet& set)
{
    set.index = QPersistentModelIndex();
    set.messageId.clear();
    set.body.clear();
    set.bodyShown = false;
    set.bodyView->hide();
    set.reply->hide();
    set.menu->hide();
}

std::vector<QModelIndex> ForumThreadListView::rowsWithin(int top, int bottom) const
{
    std::vector<QModelIndex> found;
    if (rows_.rowCount() == 0)
        return found;
    const QModelIndex first = indexAt(QPoint(viewport()->width() / 2, std::max(top, 0)));
    int row = first.isValid() ? first.row() : 0;
    if (top < 0) {
        // Above the screen: walk up from the top row until a screen of rows is passed.
        while (row > 0 && visualRect(rows_.index(row - 1)).bottom() >= top)
            --row;
    }
    for (; row < rows_.rowCount(); ++row) {
        const QModelIndex index = rows_.index(row);
        const QRect rect = visualRect(index);
        if (rect.top() > bottom)
            break;
        if (rect.bottom() >= top)
            found.push_back(index);
    }
    return found;
}

bool ForumThreadListView::measureAround()
{
    // The rows on screen and a screen either side get their real heights before they are seen, so that
    // scrolling onto them moves nothing.
    const int screen = viewport()->height();
    bool changed = false;
    for (const QModelIndex& index : rowsWithin(-screen, 2 * screen - 1)) {
        // Only a height measured now counts, so that a row the list lays out otherwise cannot loop.
        const QStyleOptionViewItem option = optionFor(index);
        bool measuredNow = false;
        if (cards_.measure(index, option, &measuredNow) != option.rect.height() && measuredNow)
            changed = true;
    }
    return changed;
}

void ForumThreadListView::relayoutKeepingTop()
{
    const std::vector<QModelIndex> shown = rowsWithin(0, 0);
    const QPersistentModelIndex anchor = shown.empty() ? QModelIndex() : shown.front();
    const int before = anchor.isValid() ? visualRect(anchor).top() : 0;
    relayingOut_ = true;
    doItemsLayout();
    if (anchor.isValid())
        verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(anchor).top() - before);
    relayingOut_ = false;
    placeLiveWidgets();
}

void ForumThreadListView::placeLiveWidgets()
{
    if (viewport()->height() <= 0)
        return;
    if (!relayingOut_ && measureAround()) {
        relayoutKeepingTop();
        return;
    }
    const std::vector<QModelIndex> onScreen = rowsWithin(0, viewport()->height() - 1);
    // Rows that left the screen give their widgets back first, so that rows coming in can take them.
    for (const auto& set : sets_) {
        const bool shown = set->index.isValid()
            && std::any_of(onScreen.begin(), onScreen.end(),
                [&](const QModelIndex& index) { return index.row() == set->index.row(); });
        if (!shown && (set->index.isValid() || set->reply->isVisible()))
            release(*set);
    }
    for (const QModelIndex& index : onScreen) {
        LiveSet* set = setOf(index.row());
        bind(set ? *set : freeSet(), index, optionFor(index));
    }
}

void ForumThreadListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    placeLiveWidgets();
}

void ForumThreadListView::updateGeometries()
{
    QListView::updateGeometries();
    // The list lays itself out inside its own calls (a scroll to a row among them): the widgets follow on
    // the next turn, before the frame is painted, where the list has come to rest.
    if (relayingOut_ || placementQueued_)
        return;
    placementQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            placementQueued_ = false;
            placeLiveWidgets();
        },
        Qt::QueuedConnection);
}

void ForumThreadListView::dataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QListView::dataChanged(topLeft, bottomRight, roles);
    placeLiveWidgets();
}

void ForumThreadListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    for (const auto& set : sets_)
        if (set->index.isValid() && set->index.row() >= start && set->index.row() <= end)
            release(*set);
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

void ForumThreadListView::reset()
{
    for (const auto& set : sets_)
        release(*set);
    QListView::reset();
}

} // namespace tavren
