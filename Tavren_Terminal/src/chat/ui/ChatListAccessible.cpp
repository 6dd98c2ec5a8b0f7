/*
 * Presents the painted message list to screen readers as a list with one child for each line of
 * text. Texts are gathered from the model when first asked for and kept, along with the children
 * handed out, until the model changes. Then forget drops them all and tells readers to ask again.
 * Children hold only their number and put each question to the list, so a number means something
 * only until the next forget. The factory at the end has to be installed before Qt can make these
 * objects for a view.
 */
#include "chat/ui/ChatListAccessible.h"

#include "chat/ui/ChatMessageListView.h"

#include <QAccessible>

namespace tavren {

namespace {

// One painted line of the list; it holds no text of its own and asks the list for it.  The paging row's
// item is a button a reader can press.
class ChatListItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChatListItemAccessible(ChatListAccessible* list, int index)
        : list_(list)
        , index_(index)
    {
    }

    bool isValid() const override { return list_->isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_->window(); }
    QAccessibleInterface* parent() const override { return list_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? list_->itemText(index_) : QString();
    }
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override { return list_->itemRect(index_); }
    QAccessible::Role role() const override
    {
        return list_->isPagingItem(index_) ? QAccessible::Button : QAccessible::ListItem;
    }
    // Only the paging row offers actions. The cast is needed because the result is a void pointer
    // and the action interface is a second base, at another address than the object.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface && list_->isPagingItem(index_)
            ? static_cast<QAccessibleActionInterface*>(this)
            : nullptr;
    }
    QStringList actionNames() const override
    {
        return list_->isPagingItem(index_) ? QStringList { pressAction() } : QStringList();
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && list_->isPagingItem(index_))
            list_->pressPagingRow();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        state.focusable = true;
        state.selectable = true;
        // The current item stays selected when the keyboard is elsewhere, but is focused only
        // while the list has the focus.
        if (index_ == list_->currentItem()) {
            state.selected = true;
            state.focused = list_->listHasFocus();
        }
        // A line that is not on view has an empty rectangle, and is reported as hidden and off
        // screen.
        if (rect().isEmpty()) {
            state.invisible = true;
            state.offscreen = true;
        }
        return state;
    }

private:
    ChatListAccessible* list_;
    int index_;
};

// Qt asks with a class name as the key. Returning null for other classes leaves them to other
// factories.
QAccessibleInterface* chatListAccessibleFactory(const QString& key, QObject* object)
{
    if (key != QLatin1String("tavren::ChatMessageListView"))
        return nullptr;
    auto* view = qobject_cast<ChatMessageListView*>(object);
    return view ? new ChatListAccessible(view) : nullptr;
}

} // namespace

ChatListAccessible::ChatListAccessible(ChatMessageListView* view)
    : QAccessibleWidget(view, QAccessible::List)
{
    ChatListModel* model = &view->entries();
    // Any change can shift the numbering of lines, so even changed data drops everything. The
    // watcher is the context of the connections, which therefore end with this object.
    const auto changed = [this] { forget(); };
    QObject::connect(model, &QAbstractItemModel::rowsInserted, &watcher_, changed);
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, &watcher_, changed);
    QObject::connect(model, &QAbstractItemModel::rowsMoved, &watcher_, changed);
    QObject::connect(model, &QAbstractItemModel::dataChanged, &watcher_, changed);
    QObject::connect(model, &QAbstractItemModel::modelReset, &watcher_, changed);
    QObject::connect(model, &QAbstractItemModel::layoutChanged, &watcher_, changed);
}

ChatListAccessible::~ChatListAccessible()
{
    for (QAccessible::Id id : std::as_const(children_))
        QAccessible::deleteAccessibleInterface(id);
}

// Fills three lists once. items_ and itemRows_ run side by side, a text and its row, and
// messageItems_ has one entry for each row. Three message rows with 2, 0 and 1 texts give
// itemRows_ 0, 0, 2 and messageItems_ 1, -1, 2.
void ChatListAccessible::gather() const
{
    if (gathered_)
        return;
    gathered_ = true;
    items_.clear();
    itemRows_.clear();
    messageItems_.clear();
    const ChatListModel& model = static_cast<ChatMessageListView*>(widget())->entries();
    for (int row = 0; row < model.rowCount(); ++row) {
        const QStringList texts = model.data(model.index(row), Qt::AccessibleTextRole).toStringList();
        items_.append(texts);
        itemRows_.append(QList<int>(texts.size(), row));
        // A message's line reads what stands above it first, the message itself last; the paging row is
        // one item, and a place for the cursor too.
        const ChatListEntry::Kind kind = model.entry(row).kind;
        const bool current = kind == ChatListEntry::Kind::message || kind == ChatListEntry::Kind::pagingRow;
        messageItems_.append(current && !texts.isEmpty() ? int(items_.size()) - 1 : -1);
    }
}

void ChatListAccessible::forget()
{
    // The items are numbered afresh, so the old ones go; a reader asks for the new ones when told.
    for (QAccessible::Id id : std::as_const(children_))
        QAccessible::deleteAccessibleInterface(id);
    children_.clear();
    items_.clear();
    itemRows_.clear();
    messageItems_.clear();
    gathered_ = false;
    // The event goes last, because a reader may ask for children while handling it and must then
    // get newly gathered ones.
    if (QAccessible::isActive()) {
        QAccessibleEvent event(widget(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
}

int ChatListAccessible::childCount() const
{
    gather();
    return int(items_.size());
}

// An item is made on first request and registered with Qt, which then owns it. Its id is kept, so
// the same index gives the same object until forget or the destructor deletes it.
QAccessibleInterface* ChatListAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    if (const auto found = children_.constFind(index); found != children_.cend())
        return QAccessible::accessibleInterface(*found);
    auto* item = new ChatListItemAccessible(const_cast<ChatListAccessible*>(this), index);
    children_.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

// Searches only the children handed out so far; any other gives -1.
int ChatListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    for (auto it = children_.cbegin(); it != children_.cend(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return it.key();
    }
    return -1;
}

QAccessibleInterface* ChatListAccessible::childAt(int, int) const
{
    return nullptr;
}

QString ChatListAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name && widget()->accessibleName().isEmpty())
        return QStringLiteral("Messages");
    return QAccessibleWidget::text(kind);
}

QAccessibleInterface* ChatListAccessible::focusChild() const
{
    const int item = listHasFocus() ? currentItem() : -1;
    return item >= 0 ? child(item) : nullptr;
}

// Turns the view's current row into an item number: that of the message itself, not of the lines
// above it. No current row, or a row that cannot hold the cursor, gives -1.
int ChatListAccessible::currentItem() const
{
    gather();
    const int row = static_cast<ChatMessageListView*>(widget())->currentRow();
    return row >= 0 && row < messageItems_.size() ? messageItems_.at(row) : -1;
}

// An item number is not a row number, since a row can have several items or none, so the row is
// looked up first.
bool ChatListAccessible::isPagingItem(int index) const
{
    gather();
    auto* view = static_cast<ChatMessageListView*>(widget());
    return index >= 0 && index < itemRows_.size()
        && view->entries().entry(itemRows_.at(index)).kind == ChatListEntry::Kind::pagingRow;
}

void ChatListAccessible::pressPagingRow()
{
    static_cast<ChatMessageListView*>(widget())->activatePagingRow();
}

bool ChatListAccessible::listHasFocus() const
{
    return widget()->hasFocus();
}

QRect ChatListAccessible::itemRect(int index) const
{
    gather();
    if (index < 0 || index >= itemRows_.size())
        return {};
    auto* view = static_cast<ChatMessageListView*>(widget());
    const QRect line = view->lineRect(itemRows_.at(index));
    // Readers expect screen coordinates, while the line's rectangle is relative to the viewport.
    return line.isEmpty() ? QRect() : QRect(view->viewport()->mapToGlobal(line.topLeft()), line.size());
}

QString ChatListAccessible::itemText(int index) const
{
    gather();
    return index >= 0 && index < items_.size() ? items_.at(index) : QString();
}

void installChatListAccessibility()
{
    // A static local is set up only once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(chatListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace tavren
